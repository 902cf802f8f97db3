/*
 * Builds the one plan that both the run and the check of the converter follow, joining the file
 * tables of its header with the option questions and the closing advice.
 */
#include "converter/converter_plan.h"

#include "converter/options_018.h"

namespace quorvex {

namespace {

constexpr std::string_view kOldVersion = "0.17";
constexpr std::string_view kNewVersion = "0.18";

}  // namespace

const ProgramPlan& converterPlan() {
  // Built at the first call and shared by reference afterwards. The designated initializers must
  // keep the order in which ProgramPlan declares its fields, or this does not compile.
  static const ProgramPlan plan{
      .title = "Converter",
      .oldVersion = kOldVersion,
      .newVersion = kNewVersion,
      .intro = "This program will Convert the following files :",
      .listsConfig = true,
      .staleFiles = {kStaleFilesOf017.begin(), kStaleFilesOf017.end()},
      .dataFiles = rowsOf(kConverterDataFiles, kOldVersion, kNewVersion),
      .alsoLookedFor = {},
      .options = optionsOf018(),
      .otherGameVersions = {{"0.19", "quorvex-upgrader takes a game of 0.19 to 0.20."},
                            {"0.20", "It is newer than 0.18: quorvex-converter has nothing to do with it."}},
      .laterProgram = "The game is 0.18 or 0.19 already: quorvex-upgrader takes a 0.19 game to 0.20.",
  };
  return plan;
}

}  // namespace quorvex
