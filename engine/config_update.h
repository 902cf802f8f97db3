// What the configuration updates of both programs share: the questions for new option values and
// the rewrite of QUORVEX.CFG through TEMP.CFG with the answers on their lines.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/config_copy.h"
#include "engine/option_answers.h"
#include "engine/option_table.h"
#include "records/game_files.h"
#include "toolkit/console.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/host.h"
#include "toolkit/replacement.h"

namespace quorvex {

// Asks one option after its "Option N." line (a fixed option is not asked and shows nothing) and
// gives the value to write, cut to the option's capacity. An option that `preset` answers is not
// asked: its question is shown with that answer, as a piped answer shows.
std::string askOption(Console& console, const OptionQuestion& question, const PresetAnswers& preset = {});

// Whether a fatal stop is the end of the answers while one was awaited.
bool endOfAnswers(const FatalStop& stop);

// Asks the options of one insertion in order and makes them the insertion. Answers that run out are a
// fatal stop, after a line that names the option they ended at.
ConfigInsertion askInsertion(Console& console, const OptionInsertion& insertion, const PresetAnswers& preset = {});

// QUORVEX.CFG rewritten with the answers on their lines, in TEMP.CFG: whole and durable, beside the
// old file, `complete` when the old file was long enough to take every insertion.
struct PreparedConfig {
  std::unique_ptr<Replacement> replacement;
  bool complete = true;
  std::vector<ConfigInsertion> insertions;  // the answers taken, for --save-answers
};

// The update to `version` of a QUORVEX.CFG that the look found there, up to the run's commit: the
// heading, the questions of the table, then TEMP.CFG under the progress line, which " DONE." ends
// once TEMP.CFG is durable; each insertion that the file was too short to take is reported on a
// line of its own. Every failed file step is a fatal stop, which takes TEMP.CFG with it.
PreparedConfig prepareConfigUpdate(Host& host, std::string_view version, const OptionTable& table,
                                   const PresetAnswers& preset = {});

// The same update at once, on its own: the questions, then updateConfig.
bool runConfigUpdate(Host& host, std::string_view version, const OptionTable& table);

// Rewrites QUORVEX.CFG with the insertions, through TEMP.CFG, under the progress line, and replaces
// it. Each insertion that the file was too short to take is reported on a line of its own; it gives
// false when there was one. Every failed file step is a fatal stop, and one before the replacement
// leaves QUORVEX.CFG as it was.
bool updateConfig(Host& host, std::string_view version, const std::vector<ConfigInsertion>& insertions);

}  // namespace quorvex
