// What the programs' main function asks of the host it runs on.
#pragma once

#include <string>
#include <vector>

#include "toolkit/console.h"
#include "toolkit/disk.h"

namespace quorvex {

// Readies the standard streams and gives the arguments behind the program's name, in UTF-8.
std::vector<std::string> programArguments(int argc, char** argv);

// The path the program was started under (argv[0]), in UTF-8; empty where the system gave none.
std::string programStartedAs(int argc, char** argv);

// Makes `directory` the current directory: "" when it is, otherwise the system's reason why not.
std::string enterDirectory(const std::string& directory);

// Where the program runs as root in a game directory that another user owns, it takes that user's
// rights (and groups) for good, before it looks at anything, so that nothing the user can write in
// the game may make it act with root's: the user's own rights are all a run in their game needs.
// Gives "" when the run goes on, as that user or as it was started; otherwise the line that says why
// it cannot (a directory of the game that other users too may write, which the user's rights cannot
// keep from them), and nothing has changed. A host without such users gives "".
std::string workWithGameUsersRights(Disk& disk);

// Whether the console window that the program shows in closes as the program ends, before its last
// lines could be read (see toolkit/closing_wait.h), as the console answers at the start. Never on
// POSIX, where the terminal outlives the program.
bool consoleWindowClosesAtEnd();

// On such a window: waits for the key that closes it (awaitClosingKey) once the program has ended
// with `status`. Ctrl-C, Ctrl-Break and the closing of the window at this wait end the program at
// once, with `status` still: what the run did is done. A console that fails here has nothing more
// to show.
void holdWindowForKey(Console& console, int status);

}  // namespace quorvex
