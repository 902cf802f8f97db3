// upgrader, installed as quorvex-upgrader: takes a game installation in the current directory (or
// the one -C names) from version 0.19 to 0.20; `quorvex-upgrader --help` tells the command line.
#include "engine/program_request.h"
#include "toolkit/program_main.h"
#include "upgrader/upgrader_plan.h"

namespace {

int run(quorvex::Host& host, const quorvex::ProgramRequest& request) {
  return quorvex::runAsRequested(host, quorvex::upgraderPlan(), request, quorvex::RunSettings{});
}

int check(quorvex::Host& host, const quorvex::ProgramRequest& request) {
  return quorvex::checkAsRequested(host, quorvex::upgraderPlan(), request);
}

}  // namespace

int main(int argc, char** argv) {
  const quorvex::ProgramEntry upgrader{
      {QUORVEX_INSTALLED_NAME, quorvex::upgraderPlan().oldVersion, quorvex::upgraderPlan().newVersion,
       "upgrades the player and\n"
       "non-player-character files under DATA, and asks for two settings of QUORVEX.CFG.",
       QUORVEX_VERSION},
      run,
      check};
  return quorvex::programMain(argc, argv, upgrader);
}
