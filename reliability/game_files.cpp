/*
 * Carries a whole installation between a host directory, a map from DOS name to bytes, and the
 * test disk. The map is the common form: reading turns host separators into backslashes, writing
 * turns them back, and comparisons work on two maps. A generated sample reaches it by way of a
 * scratch directory that is removed again. Alongside are the scripted answers, joined into one
 * input text, and helpers that say where two results part. Files that cannot be read or written
 * raise std::runtime_error.
 */
#include "reliability/game_files.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "testsupport/scratch_directory.h"

namespace quorvex::reliability {

namespace {

Bytes readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  Bytes bytes(static_cast<std::size_t>(std::filesystem::file_size(path)));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that yields fewer bytes than its size promised is an error; otherwise the rest of the
  // buffer would pass as zeros. An empty file gives an empty result.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

void writeWholeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, because buffered bytes may only reach the disk here. The one test then
  // covers a failed open, write or close.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

GameFiles sampleGame(const sample::SampleOptions& options) {
  // The maker writes real files only; a scratch directory of this process carries them over.
  const std::filesystem::path scratch = testsupport::makeScratchDirectory("quorvex-sample");
  GameFiles files;
  try {
    sample::writeSampleInstallation(scratch / "game", options);
    files = readGameDirectory(scratch / "game");
  } catch (...) {
    // The scratch directory goes on the failing path too, and the original exception travels on.
    std::filesystem::remove_all(scratch);
    throw;
  }
  std::filesystem::remove_all(scratch);
  return files;
}

GameFiles readGameDirectory(const std::filesystem::path& directory) {
  GameFiles files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    // Directories are passed over, so an empty one leaves no trace in the map.
    if (!entry.is_regular_file()) continue;
    // generic_string separates with '/' on every host, so one replacement is enough:
    // DATA/USERS.DAT becomes DATA\USERS.DAT.
    std::string name = entry.path().lexically_relative(directory).generic_string();
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    files[name] = readWholeFile(entry.path());
  }
  return files;
}

// Only the separators change; letter case stays, which matters on a host that tells cases apart.
// The name must be relative, since joining a rooted path would drop the directory.
std::filesystem::path hostPathOf(const std::filesystem::path& directory, const std::string& dosName) {
  std::string relative = dosName;
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  return directory / relative;
}

// Files already there that the map does not name are left alone; a caller who wants exactly these
// files clears the directory first.
void writeGameDirectory(const std::filesystem::path& directory, const GameFiles& files) {
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path path = hostPathOf(directory, name);
    std::filesystem::create_directories(path.parent_path());
    writeWholeFile(path, bytes);
  }
}

void putOnDisk(MemoryDisk& disk, const GameFiles& files) {
  for (const auto& [name, bytes] : files) disk.addFile(name, bytes);
}

// Answers are matched by position alone; the numbers in the remarks play no part. A question asked
// again uses up another string, as 150 does with "x" and "7", so one string too many or too few
// shifts all that follow.
std::vector<std::string> converterAnswers() {
  return {
      "Y",                                   // the confirmation
      "Harbour square",                      // 12, a name
      "4",                                   // 53
      "1000",                                // 132, written 1,000
      "n",                                   // 149
      "x", "7",                              // 150: a word is no number, so asked again
      "",                                    // 151, the default yes
      "1",                                   // 152
      "y", "N", "y", "y", "n", "y",          // 153 to 158
      "n",                                   // 159, written 0
      "12",                                  // 163
      "y",                                   // 164
      "Orb keeper",                          // 165
      "5000",                                // 166, written 5,000
      "",                                    // 167, the default name
      "Bobby",                               // 168
      "A bishop whose name is far longer than forty characters",  // 169, cut to 40
      "", "Ted", "",                         // 170 to 172
      "0", "30", "25", "3",                  // 173 to 176
      "y",                                   // 177
      "15",                                  // 178
      "Rand", "Ordlof",                      // 179, 180
      "5",                                   // 181
      "n",                                   // 182
      "1", "2", "1",                         // 183 to 185
      "y",                                   // 186
      "pink",                                // 187, a colour as typed
      "y",                                   // 188
      "10",                                  // 189
      "",                                    // 190, the default no
      "60000",                               // 191, written 60,000
      "y",                                   // 192
      "5",                                   // 193
      "",                                    // the final key
  };
}

std::vector<std::string> upgraderAnswers() {
  return {"Y", "12345", "Ulgmog the Quest-Master of the North", ""};
}

// An empty answer still gives its own line, as a bare Enter: "Y" and "" become "Y\n\n".
std::string answersInput(const std::vector<std::string>& answers) {
  std::string input;
  for (const auto& answer : answers) input += answer + "\n";
  return input;
}

std::string differences(const GameFiles& expected, const GameFiles& actual) {
  std::string report;
  for (const auto& [name, bytes] : expected) {
    auto found = actual.find(name);
    if (found == actual.end()) {
      report += name + ": missing\n";
      continue;
    }
    if (found->second == bytes) continue;
    // Stops at the end of the shorter file. If the actual file is the first 2 of 3 expected bytes,
    // the report says byte 2, counted from 0.
    const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), found->second.begin(), found->second.end());
    report += name + ": " + std::to_string(found->second.size()) + " bytes, expected " + std::to_string(bytes.size()) +
              ", first difference at byte " + std::to_string(mismatch.first - bytes.begin()) + "\n";
  }
  // The first pass goes by the expected names, so files that only the actual side has need this
  // second one.
  for (const auto& [name, bytes] : actual) {
    if (expected.count(name) == 0) report += name + ": not expected (" + std::to_string(bytes.size()) + " bytes)\n";
  }
  return report;
}

std::string textDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  std::size_t line = 1;
  std::size_t start = 0;
  const std::size_t end = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < end && expected[i] == actual[i]; ++i) {
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  auto lineAt = [start](const std::string& text) {
    // One text can stop where the other goes on: "a\n" against "a\nb" has nothing left at start 2.
    if (start >= text.size()) return std::string("(the end)");
    // Without a further newline, find gives npos; the count is then still huge and substr cuts it
    // to the end of the text.
    return "\"" + text.substr(start, text.find('\n', start) - start) + "\"";
  };
  return "line " + std::to_string(line) + ": expected " + lineAt(expected) + ", got " + lineAt(actual);
}

Bytes firstRecords(const Bytes& file, std::size_t recordSize, std::size_t records) {
  // A file shorter than asked for comes back entire, ragged tail included: three 100-byte records
  // from 250 bytes give all 250.
  const std::size_t bytes = std::min(file.size(), recordSize * records);
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(bytes));
}

}  // namespace quorvex::reliability
