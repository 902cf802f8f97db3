#include "converter/converter_run.h"

#include "converter/converter_plan.h"
#include "engine/program_run.h"

namespace quorvex {

int runConverter(Host& host, const RunSettings& settings) { return runProgram(host, converterPlan(), settings); }

int checkConverter(Host& host) { return checkProgram(host, converterPlan()); }

}  // namespace quorvex
