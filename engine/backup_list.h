// The list a backup holds of itself, QXBACKUP.TXT in its directory: the program whose run made it,
// the two versions of that run, and each file the backup holds with its size. A restore takes a
// directory for a backup of these programs only when its list reads so and every file is there with
// its size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

struct BackupList {
  std::string program;  // the program as its start screen names it: "Converter"
  std::string oldVersion;
  std::string newVersion;
  struct File {
    std::string name;  // the game's name of the file
    std::uint64_t bytes = 0;
    friend bool operator==(const File&, const File&) = default;
  };
  std::vector<File> files;
  friend bool operator==(const BackupList&, const BackupList&) = default;
};

// The list as text: a heading, a line each for the program and the versions, one line a file (its
// size and its name, by a tab) and an end line, CR LF after each.
std::string backupListText(const BackupList& list);
// The list the text holds, or nothing where it is no such list (another heading, a line it does not
// know, a size that is no number, no end line).
std::optional<BackupList> parseBackupList(std::string_view text);

}  // namespace quorvex
