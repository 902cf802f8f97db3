/*
 * Derives from a plan its file names, configuration file last, and a lowercase program name.
 */
#include "engine/program_plan.h"

namespace quorvex {

std::vector<std::string_view> listedFiles(const ProgramPlan& plan) {
  std::vector<std::string_view> names;
  for (const DataFileRow& row : plan.dataFiles) names.push_back(row.names.data);
  if (plan.listsConfig) names.push_back(kConfigFile);
  return names;
}

std::string installedNameOf(const ProgramPlan& plan) {
  std::string name = "quorvex-";
  // Only A to Z change: 'C' lies 2 past 'A' and becomes 'c'.
  for (char c : plan.title) name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return name;
}

}  // namespace quorvex
