// The chain of symbolic links behind a name on a POSIX host, and whether a run may follow it.
//
// A run as root in a directory that another user may write would otherwise follow a link that user
// planted and rewrite whatever file it leads to. So a link is followed only when it, and every link met
// on the way to the file (a link in a directory of the path included), belongs to the user who runs
// the program, to root, or to the owner of the file the chain leads to: such a link gives nobody a file
// they could not write already. Links the system itself keeps (root's) and those an operator makes for
// their own files pass.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "toolkit/disk.h"

namespace quorvex {

// Judges the symbolic link at `path` (a host path, relative to the current directory or absolute) for
// a run with the effective user `runner`. Gives 0 and the look, or the error number of a failed look;
// a `path` that is no link gives isLink false.
int judgeLinkChain(const std::string& path, uid_t runner, LinkLook& look);

// Whether a user besides the owner of the file (or directory) and root may write it: its mode lets
// others write, or a group that is not its owner's alone.
bool writableByOthers(const struct stat& info);

// The user's name, or "user N" for a number the system has no name for.
std::string userName(uid_t user);

}  // namespace quorvex
