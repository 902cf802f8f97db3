// converter, installed as quorvex-converter: takes a game installation in the current directory (or
// the one -C names) from version 0.17 to 0.18; `quorvex-converter --help` tells the command line.
#include "converter/converter_plan.h"
#include "engine/program_request.h"
#include "toolkit/program_main.h"

namespace {

int run(quorvex::Host& host, const quorvex::ProgramRequest& request) {
  return quorvex::runAsRequested(host, quorvex::converterPlan(), request, quorvex::RunSettings{});
}

int check(quorvex::Host& host, const quorvex::ProgramRequest& request) {
  return quorvex::checkAsRequested(host, quorvex::converterPlan(), request);
}

}  // namespace

int main(int argc, char** argv) {
  const quorvex::ProgramEntry converter{
      {QUORVEX_INSTALLED_NAME, quorvex::converterPlan().oldVersion, quorvex::converterPlan().newVersion,
       "converts the files under DATA,\n"
       "deletes those 0.18 must not find, and asks for the new settings of QUORVEX.CFG.",
       QUORVEX_VERSION},
      run,
      check};
  return quorvex::programMain(argc, argv, converter);
}
