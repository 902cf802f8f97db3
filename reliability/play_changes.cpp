#include "reliability/play_changes.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace quorvex::reliability::play {

namespace {

// The rows of a layout's table. An array is one row of several elements back to back, each a field
// of its own, as a change picks one element at a time.
using Rows = std::vector<Field>;

Rows text(std::size_t offset, std::size_t capacity) { return {{offset, capacity + 1, FieldKind::Text}}; }
Rows texts(std::size_t offset, std::size_t count, std::size_t capacity) {
  Rows rows;
  for (std::size_t k = 0; k < count; ++k) rows.push_back({offset + k * (capacity + 1), capacity + 1, FieldKind::Text});
  return rows;
}
Rows date(std::size_t offset) { return {{offset, 9, FieldKind::DateText}}; }
Rows code(std::size_t offset) { return {{offset, 16, FieldKind::CodeText}}; }
Rows reserved(std::size_t offset, std::size_t width) { return {{offset, width, FieldKind::Reserved}}; }
Rows ranged(std::size_t offset, std::uint8_t low, std::uint8_t high) {
  return {{offset, 1, FieldKind::Ranged, low, high}};
}
Rows rangeds(std::size_t offset, std::size_t count, std::uint8_t low, std::uint8_t high) {
  Rows rows;
  for (std::size_t k = 0; k < count; ++k) rows.push_back({offset + k, 1, FieldKind::Ranged, low, high});
  return rows;
}
Rows raw(std::size_t offset, std::size_t width) { return {{offset, width, FieldKind::Raw}}; }
// Integers of one width back to back: an array, or single fields that follow one another.
Rows raws(std::size_t offset, std::size_t count, std::size_t width) {
  Rows rows;
  for (std::size_t k = 0; k < count; ++k) rows.push_back({offset + k * width, width, FieldKind::Raw});
  return rows;
}

Layout layout(std::string_view name, std::size_t recordSize, std::initializer_list<Rows> rows) {
  Layout result{name, recordSize, {}};
  for (const Rows& row : rows) result.fields.insert(result.fields.end(), row.begin(), row.end());
  return result;
}

// The player record of 0.18, which 0.19 has byte for byte.
Layout playerV18(std::string_view name) {
  return layout(name, 1355,
                {
                    text(0, 30),              // text30_0000
                    text(31, 30),             // text30_0031
                    raw(62, 1),               // char_0062
                    ranged(63, 0, 9),         // byte_0063
                    raw(64, 2),               // int16_0064
                    raws(66, 7, 4),           // int32_0066 to int32_0090
                    raw(94, 2),               // int16_0094
                    raws(96, 3, 4),           // int32_0096 to int32_0104
                    raw(108, 1),              // byte_0108
                    raws(109, 2, 4),          // int32_0109, int32_0113
                    raws(117, 4, 2),          // int16_0117 to int16_0123
                    raw(125, 1),              // byte_0125
                    raw(126, 2),              // int16_0126
                    text(128, 25),            // text25_0128
                    text(154, 20),            // text20_0154
                    raws(175, 2, 2),          // int16_0175, int16_0177
                    raw(179, 1),              // byte_0179
                    raws(180, 3, 2),          // int16_0180 to int16_0184
                    raw(186, 1),              // byte_0186
                    raws(187, 6, 2),          // int16_0187 to int16_0197
                    raws(199, 9, 4),          // int32_0199 to int32_0231
                    raws(235, 5, 1),          // byte_0235 to byte_0239
                    raw(240, 2),              // int16_0240
                    raws(242, 15, 2),         // int16s_0242
                    rangeds(272, 15, 0, 14),  // bytes_0272
                    texts(287, 6, 70),        // texts70_0287
                    raw(713, 1),              // byte_0713
                    ranged(714, 0, 10),       // byte_0714
                    raws(715, 2, 2),          // int16_0715, int16_0717
                    raw(719, 1),              // byte_0719
                    raws(720, 4, 2),          // int16_0720 to int16_0726
                    texts(728, 4, 70),        // texts70_0728
                    raw(1012, 2),             // int16_1012
                    raws(1014, 24, 1),        // pairs_1014, twelve pairs of bytes
                    raws(1038, 14, 2),        // int16s_1038
                    raws(1066, 17, 2),        // int16_1066 to int16_1098
                    raw(1100, 1),             // byte_1100
                    text(1101, 70),           // text70_1101
                    raw(1172, 2),             // int16_1172
                    raw(1174, 1),             // byte_1174
                    raws(1175, 2, 4),         // int32_1175, int32_1179
                    raw(1183, 1),             // byte_1183
                    raws(1184, 6, 4),         // int32_1184 to int32_1204
                    raw(1208, 1),             // byte_1208
                    raw(1209, 2),             // int16_1209
                    raws(1211, 2, 1),         // byte_1211, byte_1212
                    raws(1213, 4, 2),         // int16_1213 to int16_1219
                    raws(1221, 2, 1),         // byte_1221, byte_1222
                    raws(1223, 20, 1),        // bytes_1223
                    raw(1243, 1),             // byte_1243
                    raw(1244, 4),             // int32_1244
                    raws(1248, 2, 1),         // byte_1248, byte_1249
                    raw(1250, 2),             // int16_1250
                    raw(1252, 1),             // byte_1252
                    raw(1253, 2),             // int16_1253
                    raw(1255, 1),             // byte_1255
                    text(1256, 30),           // text30_1256
                    raws(1287, 2, 4),         // int32_1287, int32_1291
                    raws(1295, 3, 1),         // byte_1295 to byte_1297, the last bytes 0.17 had
                    raws(1298, 5, 1),         // byte_1298 to byte_1302
                    raw(1303, 2),             // int16_1303
                    raws(1305, 3, 1),         // byte_1305 to byte_1307
                    raws(1308, 2, 2),         // int16_1308, int16_1310
                    raw(1312, 1),             // byte_1312
                    reserved(1313, 16),       // reserved16_1313
                    raw(1329, 1),             // byte_1329
                    code(1330),               // code15_1330
                    raw(1346, 1),             // byte_1346
                    raws(1347, 2, 2),         // int16_1347, int16_1349
                    reserved(1351, 2),        // reserved2_1351
                    raw(1353, 2),             // int16_1353
                });
}

// The player record of 0.17: the 0.18 fields up to byte 153 where they are, 15 bytes that 0.18
// dropped, then the 0.18 fields from byte 154 to 1297, each 15 bytes further on; nothing of what
// 0.18 added from byte 1298 on.
constexpr std::size_t kDroppedAt = 154;
constexpr std::size_t kDroppedBytes = 15;
constexpr std::size_t kAddedBy018 = 1298;

Layout playerV17() {
  Layout result{"player 0.17", 1313, {}};
  for (const Field& field : playerV18("").fields) {
    if (field.offset == kDroppedAt) {
      const Rows dropped = raws(kDroppedAt, kDroppedBytes, 1);
      result.fields.insert(result.fields.end(), dropped.begin(), dropped.end());
    }
    if (field.offset >= kAddedBy018) break;
    Field moved = field;
    if (field.offset >= kDroppedAt) moved.offset += kDroppedBytes;
    result.fields.push_back(moved);
  }
  return result;
}

// The player record of 0.20: that of 0.19 and a 16-bit field behind it.
Layout playerV20() {
  Layout result = playerV18("player 0.20");
  result.recordSize = 1357;
  result.fields.push_back({1355, 2, FieldKind::Raw});  // int16_1355
  return result;
}

const Layout& player017() {
  static const Layout l = playerV17();
  return l;
}
const Layout& player018() {
  static const Layout l = playerV18("player 0.18");
  return l;
}
const Layout& player019() {
  static const Layout l = playerV18("player 0.19");
  return l;
}
const Layout& player020() {
  static const Layout l = playerV20();
  return l;
}

const Layout& king017() {
  static const Layout l = layout("King 0.17", 263,
                                 {
                                     text(0, 30),       // text30_0000
                                     raws(31, 2, 1),    // byte_0031, byte_0032
                                     raw(33, 4),        // int32_0033
                                     raws(37, 2, 1),    // byte_0037, byte_0038
                                     raw(39, 4),        // int32_0039
                                     raws(43, 2, 1),    // byte_0043, byte_0044
                                     raw(45, 2),        // int16_0045
                                     text(47, 15),      // text15_0051
                                     raw(63, 2),        // int16_0067
                                     texts(65, 5, 30),  // texts30_0069
                                     raws(220, 5, 4),   // int32s_0224
                                     raws(240, 5, 1),   // bytes_0244
                                     raws(245, 5, 1),   // bytes_0249
                                     raws(250, 13, 1),  // byte_0254 to byte_0266
                                 });
  return l;
}

const Layout& king018() {
  static const Layout l = layout("King 0.18", 267,
                                 {
                                     text(0, 30),       // text30_0000
                                     raws(31, 2, 1),    // byte_0031, byte_0032
                                     raw(33, 4),        // int32_0033
                                     raws(37, 2, 1),    // byte_0037, byte_0038
                                     raw(39, 4),        // int32_0039
                                     raws(43, 2, 1),    // byte_0043, byte_0044
                                     raw(45, 2),        // int16_0045
                                     raw(47, 2),        // int16_0047, new in 0.18
                                     raws(49, 2, 1),    // byte_0049, byte_0050, new in 0.18
                                     text(51, 15),      // text15_0051
                                     raw(67, 2),        // int16_0067
                                     texts(69, 5, 30),  // texts30_0069
                                     raws(224, 5, 4),   // int32s_0224
                                     raws(244, 5, 1),   // bytes_0244
                                     raws(249, 5, 1),   // bytes_0249
                                     raws(254, 13, 1),  // byte_0254 to byte_0266
                                 });
  return l;
}

const Layout& mail017() {
  static const Layout l = layout("mail 0.17", 1436,
                                 {
                                     text(0, 30),        // text30_0000
                                     raws(31, 7, 1),     // the date of 0.17, which no run reads
                                     raw(38, 1),         // byte_0041
                                     text(39, 30),       // text30_0042
                                     raw(70, 1),         // byte_0074
                                     texts(71, 15, 90),  // texts100_0075, of capacity 90 in 0.17
                                 });
  return l;
}

const Layout& mail018() {
  static const Layout l = layout("mail 0.18", 1590,
                                 {
                                     text(0, 30),         // text30_0000
                                     raw(31, 1),          // byte_0031, new in 0.18
                                     date(32),            // date_0032
                                     raw(41, 1),          // byte_0041
                                     text(42, 30),        // text30_0042
                                     raw(73, 1),          // byte_0073, new in 0.18
                                     raw(74, 1),          // byte_0074
                                     texts(75, 15, 100),  // texts100_0075
                                 });
  return l;
}

const Layout& quest017() {
  static const Layout l = layout("quest 0.17", 300,
                                 {
                                     text(0, 20),        // text20_0000
                                     text(21, 30),       // text30_0021
                                     raws(52, 7, 1),     // the date of 0.17, which no run reads
                                     ranged(59, 0, 1),   // byte_0061
                                     ranged(60, 0, 4),   // byte_0062
                                     raws(61, 2, 1),     // byte_0063, byte_0064
                                     text(63, 90),       // text90_0065
                                     text(154, 30),      // text30_0156
                                     ranged(185, 0, 9),  // byte_0187
                                     raw(186, 1),        // byte_0188
                                     raws(187, 2, 2),    // int16_0189, int16_0191
                                     text(191, 30),      // text30_0193
                                     raws(222, 2, 1),    // byte_0224, byte_0225
                                     raws(224, 2, 2),    // int16_0226, int16_0228
                                     raw(228, 1),        // byte_0230
                                     ranged(229, 0, 5),  // byte_0231
                                     raw(230, 1),        // byte_0232
                                     ranged(231, 0, 5),  // byte_0233
                                     raws(232, 34, 2),   // int16pairs_0234, seventeen pairs
                                 });
  return l;
}

const Layout& quest018() {
  static const Layout l = layout("quest 0.18", 302,
                                 {
                                     text(0, 20),        // text20_0000
                                     text(21, 30),       // text30_0021
                                     date(52),           // date_0052
                                     ranged(61, 0, 1),   // byte_0061
                                     ranged(62, 0, 4),   // byte_0062
                                     raws(63, 2, 1),     // byte_0063, byte_0064
                                     text(65, 90),       // text90_0065
                                     text(156, 30),      // text30_0156
                                     ranged(187, 0, 9),  // byte_0187
                                     raw(188, 1),        // byte_0188
                                     raws(189, 2, 2),    // int16_0189, int16_0191
                                     text(193, 30),      // text30_0193
                                     raws(224, 2, 1),    // byte_0224, byte_0225
                                     raws(226, 2, 2),    // int16_0226, int16_0228
                                     raw(230, 1),        // byte_0230
                                     ranged(231, 0, 5),  // byte_0231
                                     raw(232, 1),        // byte_0232
                                     ranged(233, 0, 5),  // byte_0233
                                     raws(234, 34, 2),   // int16pairs_0234, seventeen pairs
                                 });
  return l;
}

const Layout& drinks017() {
  static const Layout l = layout("drinks 0.17", 212,
                                 {
                                     text(0, 30),        // text30_0000
                                     text(31, 30),       // text30_0031
                                     raws(62, 7, 1),     // the date of 0.17, which no run reads
                                     text(69, 70),       // text70_0071
                                     raw(140, 4),        // int32_0142
                                     text(144, 30),      // text30_0146
                                     ranged(175, 0, 9),  // byte_0177
                                     raws(176, 2, 1),    // byte_0187, byte_0188
                                     raws(178, 17, 2),   // int16s_0189
                                 });
  return l;
}

const Layout& drinks018() {
  static const Layout l = layout("drinks 0.18", 223,
                                 {
                                     text(0, 30),        // text30_0000
                                     text(31, 30),       // text30_0031
                                     date(62),           // date_0062
                                     text(71, 70),       // text70_0071
                                     raw(142, 4),        // int32_0142
                                     text(146, 30),      // text30_0146
                                     ranged(177, 0, 9),  // byte_0177
                                     date(178),          // date_0178, new in 0.18
                                     raws(187, 2, 1),    // byte_0187, byte_0188
                                     raws(189, 17, 2),   // int16s_0189
                                 });
  return l;
}

const Layout& market017() {
  static const Layout l = layout("market 0.17", 149,
                                 {
                                     raw(0, 2),         // int16_0000
                                     ranged(2, 0, 14),  // byte_0002
                                     text(3, 30),       // text30_0003
                                     raws(34, 7, 1),    // the date of 0.17, which no run reads
                                     raw(41, 4),        // int32_0043
                                     text(45, 30),      // text30_0047
                                     raw(76, 1),        // byte_0078
                                     text(77, 70),      // text70_0079
                                     raw(148, 1),       // byte_0150
                                 });
  return l;
}

const Layout& market018() {
  static const Layout l = layout("market 0.18", 151,
                                 {
                                     raw(0, 2),         // int16_0000
                                     ranged(2, 0, 14),  // byte_0002
                                     text(3, 30),       // text30_0003
                                     date(34),          // date_0034
                                     raw(43, 4),        // int32_0043
                                     text(47, 30),      // text30_0047
                                     raw(78, 1),        // byte_0078
                                     text(79, 70),      // text70_0079
                                     raw(150, 1),       // byte_0150
                                 });
  return l;
}

const Layout& wanted017() {
  static const Layout l = layout("wanted 0.17", 79,
                                 {
                                     text(0, 30),     // text30_0000
                                     raw(31, 1),      // byte_0031
                                     raws(32, 7, 1),  // the date of 0.17, which no run reads
                                     text(39, 30),    // text30_0041
                                     raw(70, 4),      // int32_0072
                                     raws(74, 5, 1),  // byte_0076 to byte_0080
                                 });
  return l;
}

const Layout& wanted018() {
  static const Layout l = layout("wanted 0.18", 81,
                                 {
                                     text(0, 30),     // text30_0000
                                     raw(31, 1),      // byte_0031
                                     date(32),        // date_0032
                                     text(41, 30),    // text30_0041
                                     raw(72, 4),      // int32_0072
                                     raws(76, 5, 1),  // byte_0076 to byte_0080
                                 });
  return l;
}

// Characters a player types into a name or a message.
std::uint8_t typedCharacter(Random& random) { return static_cast<std::uint8_t>(' ' + random.below(95)); }

std::uint8_t codeCharacter(Random& random) {
  return static_cast<std::uint8_t>(kCodeAlphabet[random.below(kCodeAlphabet.size())]);
}

void putDigits(std::uint8_t* at, unsigned value, int digits) {
  for (int k = digits - 1; k >= 0; --k) {
    at[k] = static_cast<std::uint8_t>('0' + value % 10);
    value /= 10;
  }
}

void fillValid(const Field& field, std::uint8_t* at, Random& random) {
  switch (field.kind) {
    case FieldKind::Text: {
      const std::size_t capacity = field.capacity();
      // Now and then an empty or a full text, else any length.
      const std::size_t length = random.chance(10) ? 0 : random.chance(10) ? capacity : random.below(capacity + 1);
      at[0] = static_cast<std::uint8_t>(length);
      // Behind the text, what a longer text of an earlier record left, or nothing at all.
      const bool leftBehind = random.chance(70);
      for (std::size_t k = 1; k <= capacity; ++k) {
        at[k] = k <= length || leftBehind ? typedCharacter(random) : 0;
      }
      return;
    }
    case FieldKind::DateText:
      at[0] = 8;
      putDigits(at + 1, 1 + static_cast<unsigned>(random.below(12)), 2);
      putDigits(at + 3, 1 + static_cast<unsigned>(random.below(28)), 2);
      putDigits(at + 5, 1990 + static_cast<unsigned>(random.below(50)), 4);
      return;
    case FieldKind::CodeText:
      at[0] = 15;
      for (std::size_t k = 1; k <= 15; ++k) at[k] = codeCharacter(random);
      return;
    case FieldKind::Reserved: std::fill(at, at + field.width, 0); return;
    case FieldKind::Ranged:
      at[0] = static_cast<std::uint8_t>(field.low + random.below(field.high - field.low + 1u));
      return;
    case FieldKind::Raw:
      for (std::size_t k = 0; k < field.width; ++k) at[k] = random.byte();
      return;
  }
}

bool fieldReadsAsValid(const Field& field, const std::uint8_t* at) {
  switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::DateText:
    case FieldKind::CodeText: return at[0] <= field.capacity();
    case FieldKind::Ranged: return at[0] >= field.low && at[0] <= field.high;
    case FieldKind::Reserved:
    case FieldKind::Raw: return true;
  }
  return true;
}

// The fields of a layout that a change rewrites.
FieldKind kindChanged(Change change) {
  switch (change) {
    case Change::EmptyDate:
    case Change::OtherDateForm: return FieldKind::DateText;
    case Change::TextWithinCapacity: return FieldKind::Text;
    case Change::RawValue: return FieldKind::Raw;
    case Change::RangedAtEnd: return FieldKind::Ranged;
    case Change::AlphabetCode:
    case Change::OtherCharactersCode:
    case Change::ShortenedCode: return FieldKind::CodeText;
    case Change::ReservedByteSet: return FieldKind::Reserved;
    case Change::EmptiedRecord: break;
  }
  return FieldKind::Raw;
}

bool inAlphabet(std::uint8_t c) { return kCodeAlphabet.find(static_cast<char>(c)) != std::string_view::npos; }

// A date as the game may come to write it: shorter, with separators, with a month's name.
void otherDateForm(std::uint8_t* at, Random& random) {
  static constexpr std::string_view kSeparators = "/-. ";
  static constexpr std::string_view kLetters = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const std::size_t length = 1 + random.below(8);
  bool onlyDigits = true;
  at[0] = static_cast<std::uint8_t>(length);
  for (std::size_t k = 1; k <= length; ++k) {
    const std::size_t pick = random.below(4);
    char c = static_cast<char>('0' + random.below(10));
    if (pick == 2) c = kSeparators[random.below(kSeparators.size())];
    if (pick == 3) c = kLetters[random.below(kLetters.size())];
    if (c < '0' || c > '9') onlyDigits = false;
    at[k] = static_cast<std::uint8_t>(c);
  }
  // Eight digits are the form the programs write; this is another one.
  if (length == 8 && onlyDigits) at[1 + random.below(8)] = static_cast<std::uint8_t>(kSeparators[0]);
}

// A value of any width that play may store: any, or one at the edges of a signed or unsigned range.
void rawValue(const Field& field, std::uint8_t* at, Random& random) {
  const std::size_t form = random.below(5);
  for (std::size_t k = 0; k < field.width; ++k) {
    const bool top = k + 1 == field.width;
    switch (form) {
      case 0: at[k] = 0; break;
      case 1: at[k] = 0xFF; break;
      case 2: at[k] = top ? 0x80 : 0x00; break;  // the lowest signed value
      case 3: at[k] = top ? 0x7F : 0xFF; break;  // the highest signed value
      default: at[k] = random.byte(); break;
    }
  }
}

void changeField(Change change, const Field& field, std::uint8_t* at, Random& random) {
  switch (change) {
    case Change::EmptyDate: at[0] = 0; return;
    case Change::OtherDateForm: otherDateForm(at, random); return;
    case Change::TextWithinCapacity:
      at[0] = static_cast<std::uint8_t>(random.below(field.capacity() + 1));
      for (std::size_t k = 1; k < field.width; ++k) at[k] = random.byte();
      return;
    case Change::RawValue: rawValue(field, at, random); return;
    case Change::RangedAtEnd: at[0] = random.chance(50) ? field.low : field.high; return;
    case Change::AlphabetCode:
      at[0] = 15;
      for (std::size_t k = 1; k <= 15; ++k) at[k] = codeCharacter(random);
      return;
    case Change::OtherCharactersCode: {
      const std::size_t length = random.chance(75) ? 15 : 1 + random.below(14);
      at[0] = static_cast<std::uint8_t>(length);
      for (std::size_t k = 1; k <= 15; ++k) at[k] = random.byte();
      std::uint8_t& outside = at[1 + random.below(length)];
      while (inAlphabet(outside)) outside = random.byte();
      return;
    }
    case Change::ShortenedCode: at[0] = static_cast<std::uint8_t>(random.below(15)); return;
    case Change::ReservedByteSet: {
      std::uint8_t& set = at[random.below(field.width)];
      set = static_cast<std::uint8_t>(1 + random.below(255));
      return;
    }
    case Change::EmptiedRecord: return;
  }
}

void changeRecord(const Layout& layout, Change change, std::uint8_t* record, Random& random) {
  if (change == Change::EmptiedRecord) {
    std::fill(record, record + layout.recordSize, 0);
    return;
  }
  std::vector<const Field*> candidates;
  for (const Field& field : layout.fields) {
    if (field.kind == kindChanged(change)) candidates.push_back(&field);
  }
  // One field, or several at once.
  const std::size_t fields = random.chance(50) ? 1 : 1 + random.below(candidates.size());
  for (std::size_t k = 0; k < fields; ++k) {
    const Field& field = *candidates[random.below(candidates.size())];
    changeField(change, field, record + field.offset, random);
  }
}

}  // namespace

bool Layout::has(FieldKind kind) const {
  return std::any_of(fields.begin(), fields.end(), [kind](const Field& field) { return field.kind == kind; });
}

std::string tableFault(const Layout& layout) {
  const std::string name(layout.name);
  std::size_t end = 0;
  for (const Field& field : layout.fields) {
    const std::string at = name + ", field at " + std::to_string(field.offset);
    if (field.offset != end) return at + ": expected a field at " + std::to_string(end);
    if (field.width == 0) return at + ": no bytes";
    switch (field.kind) {
      case FieldKind::Text:
        if (field.width < 2 || field.width > 256) return at + ": a text of " + std::to_string(field.width) + " bytes";
        break;
      case FieldKind::DateText:
        if (field.width != 9) return at + ": a date text of " + std::to_string(field.width) + " bytes";
        break;
      case FieldKind::CodeText:
        if (field.width != 16) return at + ": a code text of " + std::to_string(field.width) + " bytes";
        break;
      case FieldKind::Ranged:
        if (field.width != 1 || field.low > field.high) return at + ": not a byte of a range";
        break;
      case FieldKind::Raw:
        if (field.width != 1 && field.width != 2 && field.width != 4) {
          return at + ": an integer of " + std::to_string(field.width) + " bytes";
        }
        break;
      case FieldKind::Reserved: break;
    }
    end = field.offset + field.width;
  }
  if (end != layout.recordSize) {
    return name + ": the fields end at " + std::to_string(end) + ", the record at " + std::to_string(layout.recordSize);
  }
  return {};
}

const std::vector<DataFile>& converterFiles() {
  static const std::vector<DataFile> files = {
      {"DATA\\USERS.DAT", &player017(), &player018()},    {"DATA\\NPCS.DAT", &player017(), &player018()},
      {"DATA\\KING.DAT", &king017(), &king018(), true},   {"DATA\\MAIL.DAT", &mail017(), &mail018()},
      {"DATA\\RQUESTS.DAT", &quest017(), &quest018()},    {"DATA\\DRINKS.DAT", &drinks017(), &drinks018()},
      {"DATA\\PLMARKET.DAT", &market017(), &market018()}, {"DATA\\WANTED.DAT", &wanted017(), &wanted018()},
  };
  return files;
}

const std::vector<DataFile>& upgraderFiles() {
  static const std::vector<DataFile> files = {
      {"DATA\\USERS.DAT", &player019(), &player020()},
      {"DATA\\NPCS.DAT", &player019(), &player020()},
  };
  return files;
}

std::vector<const Layout*> allLayouts() {
  std::vector<const Layout*> layouts;
  for (const auto* files : {&converterFiles(), &upgraderFiles()}) {
    for (const DataFile& file : *files) {
      for (const Layout* l : {file.oldLayout, file.newLayout}) {
        if (std::find(layouts.begin(), layouts.end(), l) == layouts.end()) layouts.push_back(l);
      }
    }
  }
  return layouts;
}

std::uint64_t Random::next() {
  // splitmix64: a whole 64-bit state stepped by a constant and mixed, well spread from any seed.
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Bytes validRecords(const Layout& layout, std::size_t count, Random& random) {
  Bytes bytes(layout.recordSize * count);
  for (std::size_t r = 0; r < count; ++r) {
    std::uint8_t* record = bytes.data() + r * layout.recordSize;
    for (const Field& field : layout.fields) fillValid(field, record + field.offset, random);
  }
  return bytes;
}

bool readsAsValid(const Layout& layout, std::span<const std::uint8_t> bytes) {
  for (std::size_t at = 0; at + layout.recordSize <= bytes.size(); at += layout.recordSize) {
    for (const Field& field : layout.fields) {
      if (!fieldReadsAsValid(field, bytes.data() + at + field.offset)) return false;
    }
  }
  return true;
}

std::string_view changeName(Change change) {
  switch (change) {
    case Change::EmptiedRecord: return "emptied record";
    case Change::EmptyDate: return "empty date";
    case Change::OtherDateForm: return "other date form";
    case Change::TextWithinCapacity: return "text within capacity";
    case Change::RawValue: return "raw value";
    case Change::RangedAtEnd: return "ranged at an end";
    case Change::AlphabetCode: return "alphabet code";
    case Change::OtherCharactersCode: return "code of other bytes";
    case Change::ShortenedCode: return "shortened code";
    case Change::ReservedByteSet: return "reserved byte set";
  }
  return "?";
}

bool applies(Change change, const Layout& layout) {
  return change == Change::EmptiedRecord || layout.has(kindChanged(change));
}

Bytes changed(const Layout& layout, const Bytes& file, Change change, Random& random) {
  const std::size_t records = file.size() / layout.recordSize;
  if (records == 0 || !applies(change, layout)) throw std::logic_error("no record to change");
  // A change can leave a record as it was (a byte set to what it held): try again until it did not.
  for (int attempt = 0; attempt < 100; ++attempt) {
    Bytes result = file;
    const bool one = records == 1 || random.chance(50);
    std::vector<std::size_t> chosen;
    for (std::size_t r = 0; r < records; ++r) {
      if (!one && random.chance(50)) chosen.push_back(r);
    }
    if (chosen.empty()) chosen.push_back(random.below(records));
    for (std::size_t r : chosen) changeRecord(layout, change, result.data() + r * layout.recordSize, random);
    if (result != file) return result;
  }
  throw std::logic_error("a change that changes nothing");
}

}  // namespace quorvex::reliability::play
