#include "tools/sample_installation.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvex::sample {

std::uint64_t SampleRandom::next() {
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint32_t SampleRandom::below(std::uint32_t n) {
  // The high 32 bits scaled to 0..n-1: even enough for a sample, and free of a division.
  return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
}

int SampleRandom::between(int lo, int hi) {
  return lo + static_cast<int>(below(static_cast<std::uint32_t>(hi - lo + 1)));
}

namespace {

// ---------------------------------------------------------------------------------------------
// Field values.

constexpr std::array<std::string_view, 32> kSyllables = {
    "ar", "bel", "cor", "dan", "el", "fin", "gar", "hal", "is", "jor", "ka", "lor", "mir", "nel", "or", "pa",
    "quin", "ra", "sil", "tor", "ul", "van", "wen", "xa", "yor", "zan", "th", "mo", "ri", "ga", "le", "dor"};

constexpr std::array<std::string_view, 40> kWords = {
    "the",    "king",  "sword", "of",     "a",      "dark",   "forest", "gold",   "tavern", "beer",
    "dragon", "cave",  "I",     "will",   "you",    "meet",   "me",     "at",     "dawn",   "castle",
    "gate",   "my",    "old",   "friend", "shield", "potion", "bring",  "seven",  "coins",  "and",
    "never",  "trust", "that",  "bard",   "again",  "where",  "is",     "ring",   "north",  "road"};

// Characters of the game's code page that names of the old boards carry now and then: u, a and o
// with diaeresis, and A with diaeresis.
constexpr std::array<Byte, 4> kAccented = {0x81, 0x84, 0x94, 0x8E};

constexpr std::string_view kCodeAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string capitalised(std::string word) {
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

// A text length for a field of `capacity`: now and then empty or full, mostly short for names.
std::size_t textLength(SampleRandom& random, std::size_t capacity, bool shortMostly) {
  int roll = random.between(0, 99);
  if (roll < 4) return 0;
  if (roll < 14) return capacity;
  std::size_t upper = shortMostly && roll < 70 ? std::min<std::size_t>(capacity, 16) : capacity;
  return static_cast<std::size_t>(random.between(1, static_cast<int>(upper)));
}

// Words, or made-up names, until `length` characters are there, cut to exactly that length.
std::string textOfLength(SampleRandom& random, std::size_t length, bool asName) {
  std::string text;
  while (text.size() < length) {
    if (!text.empty()) text += ' ';
    if (asName) {
      std::string word;
      for (int s = random.between(1, 3); s > 0; --s) word += kSyllables[random.below(kSyllables.size())];
      text += capitalised(word);
    } else {
      text += kWords[random.below(kWords.size())];
    }
  }
  text.resize(length);
  if (!text.empty() && text.back() == ' ') text.back() = asName ? 'a' : '.';
  if (!text.empty() && random.chance(3)) {
    text[random.below(static_cast<std::uint32_t>(text.size()))] = static_cast<char>(kAccented[random.below(4)]);
  }
  return text;
}

// 1 to 10 digits, now and then negative.
std::int32_t number32(SampleRandom& random) {
  std::uint64_t limit = 1;
  for (int d = random.between(1, 10); d > 0; --d) limit *= 10;
  limit = std::min<std::uint64_t>(limit, std::uint64_t{1} << 31);
  auto number = static_cast<std::int32_t>(random.next() % limit);
  return random.chance(12) ? -number : number;
}

// 1 to 5 digits, and now and then any bit pattern, as a field the game treats as signed would hold.
std::uint16_t number16(SampleRandom& random) {
  if (random.chance(10)) return static_cast<std::uint16_t>(random.next());
  std::uint32_t limit = 1;
  for (int d = random.between(1, 5); d > 0; --d) limit *= 10;
  return static_cast<std::uint16_t>(random.below(std::min<std::uint32_t>(limit, 65536)));
}

Byte byteValue(SampleRandom& random) {
  return static_cast<Byte>(random.chance(50) ? random.below(10) : random.below(256));
}

// MMDDYYYY of a day the game could have seen.
std::string dateDigits(SampleRandom& random, bool fourDigitYear) {
  char digits[9];
  int month = random.between(1, 12), day = random.between(1, 28), year = random.between(1994, 2003);
  if (fourDigitYear) {
    std::snprintf(digits, sizeof digits, "%02d%02d%04d", month, day, year);
  } else {
    std::snprintf(digits, sizeof digits, "%02d%02d%02d", month, day, year % 100);
  }
  return digits;
}

// Fills fields by their type: a text gets a name or, in a wide field, words; an integer a number of
// some length; a plain byte any value.
struct Fill {
  SampleRandom& random;

  template <std::size_t N>
  void operator()(CountedString<N>& text) {
    bool asName = N < 50;
    text.setText(textOfLength(random, textLength(random, N, asName), asName));
  }
  void operator()(Int16& field) { field.set(number16(random)); }
  void operator()(Int32& field) { field.set(number32(random)); }
  void operator()(Byte& field) { field = byteValue(random); }
  template <typename Element, std::size_t N>
  void operator()(std::array<Element, N>& elements) {
    for (Element& element : elements) (*this)(element);
  }

  void letter(Byte& field) { field = static_cast<Byte>(random.chance(50) ? 'M' : 'F'); }
  void ranged(Byte& field, int lo, int hi) { field = static_cast<Byte>(random.between(lo, hi)); }
  template <std::size_t N>
  void ranged(std::array<Byte, N>& fields, int lo, int hi) {
    for (Byte& field : fields) ranged(field, lo, hi);
  }
  // The seven bytes that held a date before 0.18: a text of six digits, MMDDYY.
  void date(std::array<Byte, 7>& field) {
    std::string digits = dateDigits(random, false);
    field[0] = static_cast<Byte>(digits.size());
    std::memcpy(field.data() + 1, digits.data(), digits.size());
  }
  void date(CountedString<8>& field) { field.setText(dateDigits(random, true)); }
  // Message lines: the first few hold words, the rest are empty.
  template <std::size_t N, std::size_t Lines>
  void message(std::array<CountedString<N>, Lines>& lines) {
    int used = random.between(0, static_cast<int>(Lines));
    for (int k = 0; k < used; ++k) lines[k].setText(textOfLength(random, textLength(random, N, false), false));
  }
};

// ---------------------------------------------------------------------------------------------
// Records.

// The player fields every layout since 0.17 holds, text30_0000 to byte_1297, in layout order.
template <typename Record>
void fillPlayerFieldsUpTo1297(Record& r, Fill& f) {
  f(r.text30_0000);
  f(r.text30_0031);
  f.letter(r.char_0062);
  f.ranged(r.byte_0063, 0, 9);
  f(r.int16_0064);
  f(r.int32_0066);
  f(r.int32_0070);
  f(r.int32_0074);
  f(r.int32_0078);
  f(r.int32_0082);
  f(r.int32_0086);
  f(r.int32_0090);
  f(r.int16_0094);
  f(r.int32_0096);
  f(r.int32_0100);
  f(r.int32_0104);
  f(r.byte_0108);
  f(r.int32_0109);
  f(r.int32_0113);
  f(r.int16_0117);
  f(r.int16_0119);
  f(r.int16_0121);
  f(r.int16_0123);
  f(r.byte_0125);
  f(r.int16_0126);
  f(r.text25_0128);
  f(r.text20_0154);
  f(r.int16_0175);
  f(r.int16_0177);
  f(r.byte_0179);
  f(r.int16_0180);
  f(r.int16_0182);
  f(r.int16_0184);
  f(r.byte_0186);
  f(r.int16_0187);
  f(r.int16_0189);
  f(r.int16_0191);
  f(r.int16_0193);
  f(r.int16_0195);
  f(r.int16_0197);
  f(r.int32_0199);
  f(r.int32_0203);
  f(r.int32_0207);
  f(r.int32_0211);
  f(r.int32_0215);
  f(r.int32_0219);
  f(r.int32_0223);
  f(r.int32_0227);
  f(r.int32_0231);
  f(r.byte_0235);
  f(r.byte_0236);
  f(r.byte_0237);
  f(r.byte_0238);
  f(r.byte_0239);
  f(r.int16_0240);
  f(r.int16s_0242);
  f.ranged(r.bytes_0272, 0, 14);
  f(r.texts70_0287);
  f(r.byte_0713);
  f.ranged(r.byte_0714, 0, 10);
  f(r.int16_0715);
  f(r.int16_0717);
  f(r.byte_0719);
  f(r.int16_0720);
  f(r.int16_0722);
  f(r.int16_0724);
  f(r.int16_0726);
  f(r.texts70_0728);
  f(r.int16_1012);
  f(r.pairs_1014);
  f(r.int16s_1038);
  f(r.int16_1066);
  f(r.int16_1068);
  f(r.int16_1070);
  f(r.int16_1072);
  f(r.int16_1074);
  f(r.int16_1076);
  f(r.int16_1078);
  f(r.int16_1080);
  f(r.int16_1082);
  f(r.int16_1084);
  f(r.int16_1086);
  f(r.int16_1088);
  f(r.int16_1090);
  f(r.int16_1092);
  f(r.int16_1094);
  f(r.int16_1096);
  f(r.int16_1098);
  f(r.byte_1100);
  f(r.text70_1101);
  f(r.int16_1172);
  f(r.byte_1174);
  f(r.int32_1175);
  f(r.int32_1179);
  f(r.byte_1183);
  f(r.int32_1184);
  f(r.int32_1188);
  f(r.int32_1192);
  f(r.int32_1196);
  f(r.int32_1200);
  f(r.int32_1204);
  f(r.byte_1208);
  f(r.int16_1209);
  f(r.byte_1211);
  f(r.byte_1212);
  f(r.int16_1213);
  f(r.int16_1215);
  f(r.int16_1217);
  f(r.int16_1219);
  f(r.byte_1221);
  f(r.byte_1222);
  f(r.bytes_1223);
  f(r.byte_1243);
  f(r.int32_1244);
  f(r.byte_1248);
  f(r.byte_1249);
  f(r.int16_1250);
  f(r.byte_1252);
  f(r.int16_1253);
  f(r.byte_1255);
  f(r.text30_1256);
  f(r.int32_1287);
  f(r.int32_1291);
  f(r.byte_1295);
  f(r.byte_1296);
  f(r.byte_1297);
}

}  // namespace

PlayerRecordV17 samplePlayerV17(SampleRandom& random) {
  Fill f{random};
  PlayerRecordV17 r{};
  fillPlayerFieldsUpTo1297(r, f);
  // The block 0.18 drops holds whatever the game kept there; no conversion reads it.
  f(r.dropped15_0154);
  return r;
}

PlayerRecordV18 samplePlayerV19(SampleRandom& random) {
  Fill f{random};
  PlayerRecordV18 r{};
  fillPlayerFieldsUpTo1297(r, f);
  f(r.byte_1298);
  f(r.byte_1299);
  f(r.byte_1300);
  f(r.byte_1301);
  f(r.byte_1302);
  f(r.int16_1303);
  f(r.byte_1305);
  f(r.byte_1306);
  f(r.byte_1307);
  f(r.int16_1308);
  f(r.int16_1310);
  f(r.byte_1312);
  // reserved16_1313 stays zero, as the converter left it.
  f(r.byte_1329);
  std::string code;
  for (int i = 0; i < 15; ++i) code += kCodeAlphabet[random.below(kCodeAlphabet.size())];
  r.code15_1330.setText(code);
  f(r.byte_1346);
  f(r.int16_1347);
  f(r.int16_1349);
  // reserved2_1351 stays zero.
  r.int16_1353.set(5);
  return r;
}

// Both layouts hold the same fields but those the new one adds.
template <typename Record>
Record sampleKing(SampleRandom& random) {
  Fill f{random};
  Record r{};
  f(r.text30_0000);
  f(r.byte_0031);
  f(r.byte_0032);
  f(r.int32_0033);
  f(r.byte_0037);
  f(r.byte_0038);
  f(r.int32_0039);
  f(r.byte_0043);
  f(r.byte_0044);
  f(r.int16_0045);
  if constexpr (requires { r.int16_0047; }) f(r.int16_0047);
  if constexpr (requires { r.byte_0049; }) f(r.byte_0049);
  if constexpr (requires { r.byte_0050; }) f(r.byte_0050);
  f(r.text15_0051);
  f(r.int16_0067);
  f(r.texts30_0069);
  f(r.int32s_0224);
  f(r.bytes_0244);
  f(r.bytes_0249);
  f(r.byte_0254);
  f(r.byte_0255);
  f(r.byte_0256);
  f(r.byte_0257);
  f(r.byte_0258);
  f(r.byte_0259);
  f(r.byte_0260);
  f(r.byte_0261);
  f(r.byte_0262);
  f(r.byte_0263);
  f(r.byte_0264);
  f(r.byte_0265);
  f(r.byte_0266);
  return r;
}

KingRecordV17 sampleKingV17(SampleRandom& random) { return sampleKing<KingRecordV17>(random); }
KingRecordV18 sampleKingV19(SampleRandom& random) { return sampleKing<KingRecordV18>(random); }


// Both layouts hold the same fields but those the new one adds.
template <typename Record>
Record sampleMail(SampleRandom& random) {
  Fill f{random};
  Record r{};
  f(r.text30_0000);
  if constexpr (requires { r.byte_0031; }) f(r.byte_0031);
  f.date(r.date_0032);
  f(r.byte_0041);
  f(r.text30_0042);
  if constexpr (requires { r.byte_0073; }) f(r.byte_0073);
  f(r.byte_0074);
  f.message(r.texts100_0075);
  return r;
}

MailRecordV17 sampleMailV17(SampleRandom& random) { return sampleMail<MailRecordV17>(random); }
MailRecordV18 sampleMailV19(SampleRandom& random) { return sampleMail<MailRecordV18>(random); }


// Both layouts hold the same fields, the date in its old or its new form.
template <typename Record>
Record sampleQuest(SampleRandom& random) {
  Fill f{random};
  Record r{};
  f(r.text20_0000);
  f(r.text30_0021);
  f.date(r.date_0052);
  f.ranged(r.byte_0061, 0, 1);
  f.ranged(r.byte_0062, 0, 4);
  f(r.byte_0063);
  f(r.byte_0064);
  f(r.text90_0065);
  f(r.text30_0156);
  f.ranged(r.byte_0187, 0, 9);
  f(r.byte_0188);
  f(r.int16_0189);
  f(r.int16_0191);
  f(r.text30_0193);
  f(r.byte_0224);
  f(r.byte_0225);
  f(r.int16_0226);
  f(r.int16_0228);
  f(r.byte_0230);
  f.ranged(r.byte_0231, 0, 5);
  f(r.byte_0232);
  f.ranged(r.byte_0233, 0, 5);
  f(r.int16pairs_0234);
  return r;
}

QuestRecordV17 sampleQuestV17(SampleRandom& random) { return sampleQuest<QuestRecordV17>(random); }
QuestRecordV18 sampleQuestV19(SampleRandom& random) { return sampleQuest<QuestRecordV18>(random); }


// Both layouts hold the same fields but those the new one adds.
template <typename Record>
Record sampleDrink(SampleRandom& random) {
  Fill f{random};
  Record r{};
  f(r.text30_0000);
  f(r.text30_0031);
  f.date(r.date_0062);
  f(r.text70_0071);
  f(r.int32_0142);
  f(r.text30_0146);
  f.ranged(r.byte_0177, 0, 9);
  if constexpr (requires { r.date_0178; }) f.date(r.date_0178);
  f(r.byte_0187);
  f(r.byte_0188);
  f(r.int16s_0189);
  return r;
}

DrinkRecordV17 sampleDrinkV17(SampleRandom& random) { return sampleDrink<DrinkRecordV17>(random); }
DrinkRecordV18 sampleDrinkV19(SampleRandom& random) { return sampleDrink<DrinkRecordV18>(random); }


// Both layouts hold the same fields, the date in its old or its new form.
template <typename Record>
Record sampleMarket(SampleRandom& random) {
  Fill f{random};
  Record r{};
  f(r.int16_0000);
  f.ranged(r.byte_0002, 0, 14);
  f(r.text30_0003);
  f.date(r.date_0034);
  f(r.int32_0043);
  f(r.text30_0047);
  f(r.byte_0078);
  f(r.text70_0079);
  f(r.byte_0150);
  return r;
}

MarketRecordV17 sampleMarketV17(SampleRandom& random) { return sampleMarket<MarketRecordV17>(random); }
MarketRecordV18 sampleMarketV19(SampleRandom& random) { return sampleMarket<MarketRecordV18>(random); }


// Both layouts hold the same fields, the date in its old or its new form.
template <typename Record>
Record sampleWanted(SampleRandom& random) {
  Fill f{random};
  Record r{};
  f(r.text30_0000);
  f(r.byte_0031);
  f.date(r.date_0032);
  f(r.text30_0041);
  f(r.int32_0072);
  f(r.byte_0076);
  f(r.byte_0077);
  f(r.byte_0078);
  f(r.byte_0079);
  f(r.byte_0080);
  return r;
}

WantedRecordV17 sampleWantedV17(SampleRandom& random) { return sampleWanted<WantedRecordV17>(random); }
WantedRecordV18 sampleWantedV19(SampleRandom& random) { return sampleWanted<WantedRecordV18>(random); }


namespace {

// ---------------------------------------------------------------------------------------------
// Files.

// One file of the installation, written through a large buffer; every failure names the file.
class SampleFile {
 public:
  SampleFile(const std::filesystem::path& directory, std::string name) : name_(std::move(name)) {
    std::filesystem::path path = directory / name_;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) throw SampleError("cannot create the directory of " + name_ + ": " + ec.message());
    stream_.open(path, std::ios::binary | std::ios::trunc);
    if (!stream_) fail("cannot create");
    buffer_.reserve(kBufferSize);
  }

  template <typename Record>
  void addRecord(const Record& record) {
    static_assert(alignof(Record) == 1 && std::is_trivially_copyable_v<Record>);
    if (buffer_.size() + sizeof(Record) > kBufferSize) drain();
    std::size_t at = buffer_.size();
    buffer_.resize(at + sizeof(Record));
    std::memcpy(buffer_.data() + at, &record, sizeof(Record));
  }

  void addBytes(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kBufferSize) drain();
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  }

  void finish() {
    drain();
    stream_.close();
    if (!stream_) fail("cannot finish writing");
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;

  void drain() {
    if (buffer_.empty()) return;
    stream_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (!stream_) fail("cannot write");
    buffer_.clear();
  }

  [[noreturn]] void fail(const char* what) {
    int error = errno;
    std::string reason = error != 0 ? std::strerror(error) : "unknown error";
    throw SampleError(std::string(what) + " " + name_ + ": " + reason);
  }

  std::string name_;
  std::ofstream stream_;
  std::vector<char> buffer_;
};

// Each file draws from a stream of its own, so the number of records in one file changes no other.
SampleRandom streamOf(std::uint64_t seed, std::uint64_t file) {
  SampleRandom mixer(seed ^ (file * 0xD1B54A32D192ED03ull));
  return SampleRandom(mixer.next());
}

template <typename Make>
void writeRecordFile(const std::filesystem::path& directory, std::string name, std::uint64_t seed,
                     std::uint64_t stream, std::uint64_t count, Make make) {
  SampleFile file(directory, std::move(name));
  SampleRandom random = streamOf(seed, stream);
  for (std::uint64_t i = 0; i < count; ++i) file.addRecord(make(random));
  file.finish();
}

// One option value per line. The converter interprets none of them; they look like the game's:
// names, numbers, YES or NO, a digit for a choice.
std::vector<std::string> configLines(GameVersion version, SampleRandom& random) {
  int count = version == GameVersion::V017 ? kConfigLines017 : kConfigLines019;
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    std::string value;
    switch (random.below(4)) {
      case 0: value = textOfLength(random, static_cast<std::size_t>(random.between(3, 30)), true); break;
      case 1: value = std::to_string(number16(random)); break;
      case 2: value = random.chance(60) ? "YES" : "NO"; break;
      default: value = std::to_string(random.below(10)); break;
    }
    lines.push_back(value);
  }
  lines[0] = "Quorvex";
  lines[11] = capitalised(textOfLength(random, static_cast<std::size_t>(random.between(4, 20)), false));
  lines[52] = std::to_string(random.between(0, 6));
  if (version == GameVersion::V019) {
    // The three fixed words the 0.18 update wrote.
    lines[159] = "gold";
    lines[160] = "coin";
    lines[161] = "coins";
  }
  return lines;
}

void writeConfig(const std::filesystem::path& directory, const SampleOptions& options) {
  SampleRandom random = streamOf(options.seed, 100);
  SampleFile file(directory, "QUORVEX.CFG");
  for (const std::string& line : configLines(options.version, random)) {
    file.addBytes(line);
    file.addBytes("\r\n");
  }
  file.finish();
}

// The node list the game keeps while it runs: a name per node, empty for an idle node. Only its
// presence matters here; the converter deletes it unread.
void writeOnliners(const std::filesystem::path& directory, const SampleOptions& options) {
  SampleRandom random = streamOf(options.seed, 101);
  SampleFile file(directory, "NODE/ONLINERS.DAT");
  for (int node = 1; node <= 4; ++node) {
    CountedString<30> name{};
    if (random.chance(50)) name.setText(textOfLength(random, textLength(random, 30, true), true));
    file.addRecord(name);
  }
  file.finish();
}

// The intro screens of 0.17, in colour (.ANS) and plain (.ASC), ended with Ctrl-Z as DOS editors do.
void writeIntros(const std::filesystem::path& directory) {
  const std::string frameTop = "\xC9" + std::string(38, '\xCD') + "\xBB";
  const std::string frameBottom = "\xC8" + std::string(38, '\xCD') + "\xBC";
  for (int screen = 1; screen <= 3; ++screen) {
    std::string title = "  Q U O R V E X   -   screen " + std::to_string(screen) + " of 3";
    title.resize(38, ' ');
    std::string plain = frameTop + "\r\n\xBA" + title + "\xBA\r\n" + frameBottom + "\r\n\r\n" +
                        "  Enter at your own risk, traveller.\r\n";
    std::string coloured = "\x1B[2J\x1B[1;35m" + frameTop + "\r\n\xBA\x1B[1;33m" + title + "\x1B[1;35m\xBA\r\n" +
                           frameBottom + "\r\n\r\n\x1B[0;36m  Enter at your own risk, traveller.\x1B[0m\r\n";
    const std::string stem = "DATA/QXINTRO" + std::to_string(screen);
    for (const auto& [extension, text] : {std::pair{".ANS", coloured}, std::pair{".ASC", plain}}) {
      SampleFile file(directory, stem + extension);
      file.addBytes(text);
      file.addBytes("\x1A");
      file.finish();
    }
  }
}

void prepareDirectory(const std::filesystem::path& directory) {
  std::error_code ec;
  auto status = std::filesystem::status(directory, ec);
  if (std::filesystem::exists(status)) {
    if (!std::filesystem::is_directory(status)) throw SampleError(directory.string() + " is not a directory");
    if (!std::filesystem::is_empty(directory, ec) || ec) {
      throw SampleError(directory.string() + " is not empty: a sample is only written into a new or empty directory");
    }
    return;
  }
  std::filesystem::create_directories(directory, ec);
  if (ec) throw SampleError("cannot create " + directory.string() + ": " + ec.message());
}

bool parseNumber(std::string_view text, std::uint64_t max, std::uint64_t& value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value <= max;
}

}  // namespace

void writeSampleInstallation(const std::filesystem::path& directory, const SampleOptions& o) {
  prepareDirectory(directory);
  const std::uint64_t s = o.seed;
  if (o.version == GameVersion::V017) {
    writeRecordFile(directory, "DATA/USERS.DAT", s, 1, o.players, samplePlayerV17);
    writeRecordFile(directory, "DATA/NPCS.DAT", s, 2, o.npcs, samplePlayerV17);
    writeRecordFile(directory, "DATA/KING.DAT", s, 3, 1, sampleKingV17);
    writeRecordFile(directory, "DATA/MAIL.DAT", s, 4, o.mail, sampleMailV17);
    writeRecordFile(directory, "DATA/RQUESTS.DAT", s, 5, o.quests, sampleQuestV17);
    writeRecordFile(directory, "DATA/DRINKS.DAT", s, 6, o.drinks, sampleDrinkV17);
    writeRecordFile(directory, "DATA/PLMARKET.DAT", s, 7, o.market, sampleMarketV17);
    writeRecordFile(directory, "DATA/WANTED.DAT", s, 8, o.wanted, sampleWantedV17);
    writeIntros(directory);
  } else {
    writeRecordFile(directory, "DATA/USERS.DAT", s, 1, o.players, samplePlayerV19);
    writeRecordFile(directory, "DATA/NPCS.DAT", s, 2, o.npcs, samplePlayerV19);
    writeRecordFile(directory, "DATA/KING.DAT", s, 3, 1, sampleKingV19);
    writeRecordFile(directory, "DATA/MAIL.DAT", s, 4, o.mail, sampleMailV19);
    writeRecordFile(directory, "DATA/RQUESTS.DAT", s, 5, o.quests, sampleQuestV19);
    writeRecordFile(directory, "DATA/DRINKS.DAT", s, 6, o.drinks, sampleDrinkV19);
    writeRecordFile(directory, "DATA/PLMARKET.DAT", s, 7, o.market, sampleMarketV19);
    writeRecordFile(directory, "DATA/WANTED.DAT", s, 8, o.wanted, sampleWantedV19);
  }
  writeOnliners(directory, o);
  writeConfig(directory, o);
}

std::optional<SampleCommand> parseSampleCommand(std::span<const std::string> arguments, std::string& error) {
  SampleCommand command;
  bool haveVersion = false, haveSeed = false, havePlayers = false, haveDirectory = false;
  auto count = [&](std::string_view option, std::string_view text, std::uint32_t& into) {
    std::uint64_t value = 0;
    if (!parseNumber(text, std::numeric_limits<std::uint32_t>::max(), value)) {
      error = std::string(option) + " takes a number of records, not \"" + std::string(text) + "\"";
      return false;
    }
    into = static_cast<std::uint32_t>(value);
    return true;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.starts_with("--")) {
      if (i + 1 == arguments.size()) {
        error = argument + " needs a value";
        return std::nullopt;
      }
      const std::string& value = arguments[++i];
      if (argument == "--version") {
        if (value == "0.17") {
          command.options.version = GameVersion::V017;
        } else if (value == "0.19") {
          command.options.version = GameVersion::V019;
        } else {
          error = "--version is 0.17 or 0.19, not \"" + value + "\"";
          return std::nullopt;
        }
        haveVersion = true;
      } else if (argument == "--seed") {
        if (!parseNumber(value, std::numeric_limits<std::uint64_t>::max(), command.options.seed)) {
          error = "--seed takes a number, not \"" + value + "\"";
          return std::nullopt;
        }
        haveSeed = true;
      } else if (argument == "--players") {
        if (!count(argument, value, command.options.players)) return std::nullopt;
        havePlayers = true;
      } else if (argument == "--npcs") {
        if (!count(argument, value, command.options.npcs)) return std::nullopt;
      } else if (argument == "--mail") {
        if (!count(argument, value, command.options.mail)) return std::nullopt;
      } else {
        error = "unknown option " + argument;
        return std::nullopt;
      }
    } else if (haveDirectory) {
      error = "one directory only, not also \"" + argument + "\"";
      return std::nullopt;
    } else if (argument.empty()) {
      error = "the directory name is empty";
      return std::nullopt;
    } else {
      command.directory = argument;
      haveDirectory = true;
    }
  }
  const char* missing = !haveVersion   ? "--version"
                        : !haveSeed    ? "--seed"
                        : !havePlayers ? "--players"
                        : !haveDirectory ? "the directory"
                                         : nullptr;
  if (missing != nullptr) {
    error = std::string(missing) + " is missing";
    return std::nullopt;
  }
  return command;
}

}  // namespace quorvex::sample
