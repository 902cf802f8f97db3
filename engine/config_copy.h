// The line copy of the configuration file with new option values put in at given lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/text_file.h"

namespace quorvex {

// Values that go in front of one line of the old file.
struct ConfigInsertion {
  std::int32_t beforeLine = 1;  // the input line number (from 1) before which the values go
  std::vector<std::string> values;  // one line each, in order
  bool dropsOldLine = false;  // the old line at beforeLine is replaced; else it follows the values
  // The options the values carry, for the report of an insertion that was not written.
  std::int32_t firstOption = 0;
  std::int32_t lastOption = 0;
};

struct ConfigCopyResult {
  std::int32_t linesRead = 0;
  // The insertions whose line the old file does not have, in line order.
  std::vector<ConfigInsertion> unwritten;
};

// Copies `input` to `output` line by line. Before input line L each insertion keyed on L is
// written (several in the order given); then line L is copied, unless one of them drops it. An
// insertion is written only when its line is read, so one keyed beyond the old file's last line is
// never written. A failed read or write is a fatal stop naming `inputName` or `outputName`.
ConfigCopyResult copyConfigWithInsertions(LineReader& input, std::string_view inputName,
                                          LineWriter& output, std::string_view outputName,
                                          const std::vector<ConfigInsertion>& insertions);

}  // namespace quorvex
