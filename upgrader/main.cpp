// upgrader: takes a game installation in the current directory (or the one -C names) from version
// 0.19 to 0.20; `upgrader --help` tells the command line.
#include "toolkit/program_main.h"
#include "upgrader/upgrader_run.h"

int main(int argc, char** argv) {
  const quorvex::ProgramEntry upgrader{
      {"upgrader", "0.19", "0.20",
       "it upgrades the player and non-player-character\nfiles under DATA and asks for the two new settings, "
       "which it adds to QUORVEX.CFG.",
       QUORVEX_VERSION},
      quorvex::runUpgrader,
      quorvex::checkUpgrader};
  return quorvex::programMain(argc, argv, upgrader);
}
