// What the configuration updates of both programs share: the questions for new option values and
// the rewrite of QUORVEX.CFG through TEMP.CFG with the answers on their lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/config_copy.h"
#include "records/game_files.h"
#include "toolkit/console.h"
#include "toolkit/host.h"

namespace quorvex {

// A new option value holds at most this many characters unless its option says otherwise.
inline constexpr std::size_t kOptionValueCapacity = 40;

enum class AnswerKind {
  Name,    // a typed line; empty gives the default
  Number,  // a number in a range, written with thousands commas
  YesNo,   // a Y/N key, written as the yes or the no value
  Colour,  // a colour name typed after the colour list; empty gives the default
  Fixed,   // not asked: the value is given
};

// One option: how it is asked and what becomes of the answer.
struct OptionQuestion {
  std::int32_t option = 0;
  AnswerKind kind = AnswerKind::Fixed;
  std::vector<std::string> prompt;  // lines in Green; for yes/no the single question
  std::string value;                // the default of a name or colour, the value of a fixed option
  std::int32_t min = 0;
  std::int32_t max = 0;
  char defaultKey = 'Y';
  std::string yes = "YES";
  std::string no = "NO";
  std::size_t capacity = kOptionValueCapacity;
};

OptionQuestion nameOption(std::int32_t option, std::string prompt, std::string defaultName,
                          std::size_t capacity = kOptionValueCapacity);
OptionQuestion numberOption(std::int32_t option, std::vector<std::string> prompt, std::int32_t min,
                            std::int32_t max);
OptionQuestion yesNoOption(std::int32_t option, std::string question, char defaultKey,
                           std::string yes = "YES", std::string no = "NO");
OptionQuestion colourOption(std::int32_t option, std::string prompt, std::string defaultColour);
OptionQuestion fixedOption(std::int32_t option, std::string value);

// Asks one option after its "Option N." line (a fixed option is not asked and shows nothing) and
// gives the value to write, cut to the option's capacity.
std::string askOption(Console& console, const OptionQuestion& question);

// Asks the options in order and makes them one insertion before input line `beforeLine`.
ConfigInsertion askInsertion(Console& console, std::int32_t beforeLine, bool dropsOldLine,
                             const std::vector<OptionQuestion>& questions);

// The whole update to `version`: when QUORVEX.CFG is there, the heading, the questions of
// `askInsertions`, then updateConfig. A missing QUORVEX.CFG is reported as skipped and gives true.
bool runConfigUpdate(Host& host, std::string_view version,
                     const std::function<std::vector<ConfigInsertion>(Console&)>& askInsertions);

// Rewrites QUORVEX.CFG with the insertions, through TEMP.CFG, under the progress line. Each
// insertion that the file was too short to take is reported on a line of its own; it gives false
// when there was one. Every failed file step is a fatal stop, and one before the replacement
// leaves QUORVEX.CFG as it was.
bool updateConfig(Host& host, std::string_view version,
                  const std::vector<ConfigInsertion>& insertions);

}  // namespace quorvex
