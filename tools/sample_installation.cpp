#include "tools/sample_installation.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/game_files.h"
#include "tools/sample_records.h"
#include "tools/sample_values.h"

namespace quorvex::sample {

namespace {

// Where a DOS name lies below the installation's directory: DATA\USERS.DAT is DATA/USERS.DAT.
std::string hostName(std::string_view dosName) {
  std::string name(dosName);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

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
  SampleFile file(directory, hostName(kConfigFile));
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
  SampleFile file(directory, hostName(kOnlinersFile));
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
  for (std::string_view name : kIntroFiles) {
    const char screen = name[name.find("QXINTRO") + 7];
    std::string title = std::string("  Q U O R V E X   -   screen ") + screen + " of 3";
    title.resize(38, ' ');
    std::string plain = frameTop + "\r\n\xBA" + title + "\xBA\r\n" + frameBottom + "\r\n\r\n" +
                        "  Enter at your own risk, traveller.\r\n";
    std::string coloured = "\x1B[2J\x1B[1;35m" + frameTop + "\r\n\xBA\x1B[1;33m" + title + "\x1B[1;35m\xBA\r\n" +
                           frameBottom + "\r\n\r\n\x1B[0;36m  Enter at your own risk, traveller.\x1B[0m\r\n";
    SampleFile file(directory, hostName(name));
    file.addBytes(name.ends_with(".ANS") ? coloured : plain);
    file.addBytes("\x1A");
    file.finish();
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

// Adds one record made by `Make` to a file.
template <auto Make>
void addSampleRecord(SampleFile& file, SampleRandom& random) {
  file.addRecord(Make(random));
}

// The data files of both versions: each with its stream, its number of records, and what makes one
// record of it in each version.
struct DataFileSample {
  std::string_view name;
  std::uint64_t stream;
  std::uint32_t SampleOptions::*count;  // nullptr: one record, the King's
  void (*add017)(SampleFile&, SampleRandom&);
  void (*add019)(SampleFile&, SampleRandom&);
};

constexpr DataFileSample kDataFiles[] = {
    {kUsersFile.data, 1, &SampleOptions::players, addSampleRecord<sampleRecord<PlayerRecordV17>>, addSampleRecord<sampleRecord<PlayerRecordV18>>},
    {kNpcsFile.data, 2, &SampleOptions::npcs, addSampleRecord<sampleRecord<PlayerRecordV17>>, addSampleRecord<sampleRecord<PlayerRecordV18>>},
    {kKingFile.data, 3, nullptr, addSampleRecord<sampleRecord<KingRecordV17>>, addSampleRecord<sampleRecord<KingRecordV18>>},
    {kMailFile.data, 4, &SampleOptions::mail, addSampleRecord<sampleRecord<MailRecordV17>>, addSampleRecord<sampleRecord<MailRecordV18>>},
    {kQuestsFile.data, 5, &SampleOptions::quests, addSampleRecord<sampleRecord<QuestRecordV17>>, addSampleRecord<sampleRecord<QuestRecordV18>>},
    {kDrinksFile.data, 6, &SampleOptions::drinks, addSampleRecord<sampleRecord<DrinkRecordV17>>, addSampleRecord<sampleRecord<DrinkRecordV18>>},
    {kMarketFile.data, 7, &SampleOptions::market, addSampleRecord<sampleRecord<MarketRecordV17>>, addSampleRecord<sampleRecord<MarketRecordV18>>},
    {kWantedFile.data, 8, &SampleOptions::wanted, addSampleRecord<sampleRecord<WantedRecordV17>>, addSampleRecord<sampleRecord<WantedRecordV18>>},
};

void writeDataFile(const std::filesystem::path& directory, const DataFileSample& sample, const SampleOptions& options) {
  SampleFile file(directory, hostName(sample.name));
  SampleRandom random = streamOf(options.seed, sample.stream);
  const std::uint64_t count = sample.count == nullptr ? 1 : options.*sample.count;
  const auto add = options.version == GameVersion::V017 ? sample.add017 : sample.add019;
  for (std::uint64_t i = 0; i < count; ++i) add(file, random);
  file.finish();
}

}  // namespace

void writeSampleInstallation(const std::filesystem::path& directory, const SampleOptions& options) {
  prepareDirectory(directory);
  for (const DataFileSample& sample : kDataFiles) writeDataFile(directory, sample, options);
  if (options.version == GameVersion::V017) writeIntros(directory);
  writeOnliners(directory, options);
  writeConfig(directory, options);
}

}  // namespace quorvex::sample
