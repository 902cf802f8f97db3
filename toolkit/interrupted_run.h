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

// From here on an interrupt leaves the temporary files where they are: a commit is recorded (the
// run's own, or an earlier run's that it finishes). Told once the record is in place, with the
// console's signals held back across the rename that puts it there and this call.
void commitStarts();
// The run's own commit is over, its record gone: what an interrupt finds of its files from here is
// what the commit no longer needs (the old files' second names), and it erases them, silently.
void commitEnds();
// The record is gone and the game is as it was before the commit (it was taken back), or it was an
// earlier run's, finished before this run's own changes: from here an interrupt erases the run's
// files as before any commit, and says that nothing was changed.
void noCommitRecorded();

// From the interrupt handler: erases every remembered file and then removes every remembered
// directory, unless a commit is recorded (after the run's own commit, the files alone), and gives the
// line to tell, with its line end.
void eraseFilesFromHandler();
std::string_view lineFromHandler();

}  // namespace quorvex::interrupted_run
