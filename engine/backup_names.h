// The names a backup's files go by: in the backup's directory, the game's own names and the list of
// what the backup holds; beside each file, while the run prepares it, the name it is made under; and
// how the operator sees a name of the backup's directory.
#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// The list of the files a backup holds, with the program and versions of the run that made it, in
// the backup's directory beside the game's files.
inline constexpr std::string_view kBackupList = "QXBACKUP.TXT";
// In the game directory, while a run prepares its backup: where the backup goes, so that a run after
// a crash can take away what the backup had of it.
inline constexpr std::string_view kBackupRecord = "QXBACKUP.JNL";

// The name a file is made under before it takes its own: its name with the last character a '$'
// ("DATA\USERS.DA$"), which no file of the game has; each file of a program has a name of its own.
std::string stagedNameOf(std::string_view name);

// A name as the operator is shown it: a game name as it is, and one below the outside directory as
// the directory was named (a host path) with the rest behind it in the host's form
// ("/mnt/old/DATA/USERS.DAT", "D:\old\DATA\USERS.DAT"). The outside directory itself is shown as
// it was named.
std::string shownName(std::string_view name, std::string_view outsideDirectory);

}  // namespace quorvex
