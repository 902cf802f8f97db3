#include "upgrader/config_update_020.h"

#include "engine/config_update.h"

namespace quorvex {

namespace {

constexpr std::size_t kQuestMasterCapacity = 20;

const std::vector<OptionQuestion> kOptions195And196 = {
    numberOption(195, {"How many Pick-Pocket attempts: player / day (0-60000, default is 5)"}, 0,
                 60000),
    nameOption(196, "Name of Quest-Master [Default is Ulgmog]", "Ulgmog", kQuestMasterCapacity),
};

// Both options go in front of the old line 195, so that each lands on the line of its number.
std::vector<ConfigInsertion> askOptionsOf020(Console& console) {
  return {askInsertion(console, kLinesNeededBy020, /*dropsOldLine=*/false, kOptions195And196)};
}

}  // namespace

bool updateConfigTo020(Host& host) { return runConfigUpdate(host, "0.20", askOptionsOf020); }

}  // namespace quorvex
