#include "tools/sample_installation.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "converter/converter_plan.h"
#include "converter/options_018.h"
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
  const int count = version == GameVersion::V017 ? kConfigLines017 : kConfigLines017 + linesAdded(optionsOf018());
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
    // The fixed words the 0.18 update wrote.
    for (const ConfigLine& fixed : fixedLines(optionsOf018())) lines.at(fixed.line - 1) = std::string(fixed.text);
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

// The number of records the options give each data file; a file whose pass always writes one
// record holds one.
std::uint64_t recordCount(const SampleOptions& options, const DataFileRow& row) {
  if (row.layouts.written == RecordsWritten::One) return 1;
  const std::pair<DataFileNames, std::uint32_t SampleOptions::*> counts[] = {
      {kUsersFile, &SampleOptions::players}, {kNpcsFile, &SampleOptions::npcs},
      {kMailFile, &SampleOptions::mail},     {kQuestsFile, &SampleOptions::quests},
      {kDrinksFile, &SampleOptions::drinks}, {kMarketFile, &SampleOptions::market},
      {kWantedFile, &SampleOptions::wanted}};
  for (const auto& [names, count] : counts) {
    if (names.data == row.names.data) return options.*count;
  }
  throw SampleError("the sample options give no record count for " + std::string(row.names.data));
}

// The data files of the game in the converter's order: of 0.17 in their old layouts, of 0.19 in the
// new ones (0.19 files are of the 0.18 layouts). Each file draws from a stream of its own.
void writeDataFiles(const std::filesystem::path& directory, const SampleOptions& options) {
  const std::vector<DataFileRow>& rows = converterPlan().dataFiles;
  std::size_t k = 0;
  forEachDataFile(kConverterDataFiles, [&](const auto& declared) {
    using File = std::decay_t<decltype(declared)>;
    const DataFileRow& row = rows.at(k++);
    SampleFile file(directory, hostName(row.names.data));
    SampleRandom random = streamOf(options.seed, k);
    const std::uint64_t count = recordCount(options, row);
    for (std::uint64_t i = 0; i < count; ++i) {
      if (options.version == GameVersion::V017) {
        file.addRecord(sampleRecord<typename File::OldRecord>(random));
      } else {
        file.addRecord(sampleRecord<typename File::NewRecord>(random));
      }
    }
    file.finish();
  });
}

}  // namespace

void writeSampleInstallation(const std::filesystem::path& directory, const SampleOptions& options) {
  prepareDirectory(directory);
  writeDataFiles(directory, options);
  if (options.version == GameVersion::V017) writeIntros(directory);
  writeOnliners(directory, options);
  writeConfig(directory, options);
}

}  // namespace quorvex::sample
