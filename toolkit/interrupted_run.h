// What an interrupt (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT; on Windows Ctrl-C, Ctrl-Break, the window
// closed) leaves of a run: before the run's commit, nothing. The disk remembers each temporary file it
// makes until it takes its name or is erased, and the console's interrupt handler erases them on the
// way out and tells in one line that nothing was changed. From the moment the commit is recorded the
// temporary files are the commit's: an interrupt then leaves them for the next run, which finishes
// the commit, and the line says so.
//
// The handler may run at any point of the run (on POSIX on the run's own thread, inside whatever it
// was doing; on Windows on a thread of its own), so what it reads is kept in fixed slots, each made
// whole before it is marked in use, and it calls nothing but the system's own erase.
#pragma once

#include <string>
#include <string_view>

namespace quorvex::interrupted_run {

// A run begins: from here an interrupt tells in one line what it left. (A check, a usage text or any
// other program on the console says nothing: it changes no file.)
void runBegins();

// A temporary file made at `hostPath`, and the same file once it has its name or is gone.
void remember(const std::string& hostPath);
void forget(const std::string& hostPath);
// A directory the run made at `hostPath` (for its backup), and the same once it is removed; an
// interrupt before the commit removes it, after the files, where it is empty by then.
void rememberDirectory(const std::string& hostPath);
void forgetDirectory(const std::string& hostPath);

// From here on an interrupt leaves the temporary files where they are: the run's commit is recorded.
// `committed` tells when it is over.
void commitStarts();
void commitEnds();

// From the interrupt handler: erases every remembered file and then removes every remembered
// directory, unless the commit has started, and gives the line to tell, with its line end.
void eraseFilesFromHandler();
std::string_view lineFromHandler();

}  // namespace quorvex::interrupted_run
