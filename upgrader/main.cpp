// upgrader, installed as quorvex-upgrader: takes a game installation in the current directory (or
// the one -C names) from version 0.19 to 0.20; `quorvex-upgrader --help` tells the command line.
#include "toolkit/program_main.h"
#include "upgrader/upgrader_plan.h"
#include "upgrader/upgrader_run.h"

namespace {

int run(quorvex::Host& host) { return quorvex::runUpgrader(host, quorvex::RunSettings{}); }

}  // namespace

int main(int argc, char** argv) {
  const quorvex::ProgramEntry upgrader{
      {QUORVEX_INSTALLED_NAME, quorvex::upgraderPlan().oldVersion, quorvex::upgraderPlan().newVersion,
       "it upgrades the player and\n"
       "non-player-character files under DATA and asks for the two new settings, which\n"
       "it adds to QUORVEX.CFG.",
       QUORVEX_VERSION},
      run,
      quorvex::checkUpgrader};
  return quorvex::programMain(argc, argv, upgrader);
}
