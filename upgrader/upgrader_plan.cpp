#include "upgrader/upgrader_plan.h"

#include "upgrader/options_020.h"

namespace quorvex {

namespace {

constexpr std::string_view kOldVersion = "0.19";
constexpr std::string_view kNewVersion = "0.20";

}  // namespace

const ProgramPlan& upgraderPlan() {
  static const ProgramPlan plan{
      .title = "Upgrader",
      .oldVersion = kOldVersion,
      .newVersion = kNewVersion,
      .intro = "This program will Update the following files :",
      .listsConfig = false,
      .staleFiles = {},
      .dataFiles = rowsOf(kUpgraderDataFiles, kOldVersion, kNewVersion),
      // The other data files of the game: this version leaves them as they are, but the operator is
      // told which ones are missing.
      .alsoLookedFor = {kSectionFiles.begin(), kSectionFiles.end()},
      .options = optionsOf020(),
      .otherGameVersions = {{"0.17", "Convert it to 0.18 with quorvex-converter first."},
                            {"0.18", "quorvex-upgrader takes a game of 0.19: once the game's 0.19 release is "
                                     "installed, run with --game-version=0.19."}},
  };
  return plan;
}

}  // namespace quorvex
