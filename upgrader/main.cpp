// upgrader: takes a game installation in the current directory from version 0.19 to 0.20.
#include "toolkit/fatal_stop.h"
#include "toolkit/real_disk.h"
#include "toolkit/run_lock.h"
#include "toolkit/std_console.h"
#include "upgrader/upgrader_run.h"

int main() {
  // Before anything is shown or read: a second run in the same game directory refuses at once.
  quorvex::RunLock lock(".");
  if (!quorvex::reportRunLock(lock)) return 1;
  quorvex::StdConsole console;
  quorvex::RealDisk disk;
  quorvex::SystemClock clock;
  quorvex::Host host{console, disk, clock};
  return quorvex::runWithFatalStop(console, [&] { return quorvex::runUpgrader(host); });
}
