/*
 * Lists the data files in the plan's run order, with the configuration file last when included.
 */
#include "engine/program_plan.h"

namespace quorvex {

std::vector<std::string_view> listedFiles(const ProgramPlan& plan) {
  std::vector<std::string_view> names;
  for (const DataFileRow& row : plan.dataFiles) names.push_back(row.names.data);
  if (plan.listsConfig) names.push_back(kConfigFile);
  return names;
}

}  // namespace quorvex
