#include "upgrader/options_020.h"

namespace quorvex {

namespace {

constexpr std::size_t kQuestMasterCapacity = 20;

}  // namespace

// Both options go in front of the old line 195, so that each lands on the line of its number.
const OptionTable& optionsOf020() {
  static const OptionTable table = {
      {195, /*dropsOldLine=*/false,
       {numberOption(195, {"How many Pick-Pocket attempts: player / day (0-60000, default is 5)"},
                     0, 60000, /*defaultNumber=*/5),
        nameOption(196, "Name of Quest-Master [Default is Ulgmog]", "Ulgmog", kQuestMasterCapacity)}},
  };
  return table;
}

}  // namespace quorvex
