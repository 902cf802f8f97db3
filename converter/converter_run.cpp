/*
 * Each entry point hands the same plan to the engine and returns its status unchanged.
 */
#include "converter/converter_run.h"

#include "converter/converter_plan.h"
#include "engine/program_run.h"
#include "engine/restore.h"

namespace quorvex {

// Gives 0 also when the operator declines, with no file touched.
int runConverter(Host& host, const RunSettings& settings) { return runProgram(host, converterPlan(), settings); }

// Gives 0 too when nothing is left to convert.
int checkConverter(Host& host, const RunSettings& settings) { return checkProgram(host, converterPlan(), settings); }

int restoreConverter(Host& host, std::string_view directory) {
  return restoreProgram(host, converterPlan(), directory);
}

int checkConverterRestore(Host& host, std::string_view directory) {
  return checkRestore(host, converterPlan(), directory);
}

}  // namespace quorvex
