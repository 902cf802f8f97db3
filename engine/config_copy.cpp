#include "engine/config_copy.h"

#include <algorithm>
#include <string>

#include "toolkit/fatal_stop.h"

namespace quorvex {

ConfigCopyResult copyConfigWithInsertions(LineReader& input, std::string_view inputName,
                                          LineWriter& output, std::string_view outputName,
                                          const std::vector<ConfigInsertion>& insertions) {
  // The insertions in line order; a stable sort keeps the given order among those of one line.
  std::vector<const ConfigInsertion*> pending;
  for (const auto& insertion : insertions) pending.push_back(&insertion);
  std::stable_sort(pending.begin(), pending.end(),
                   [](const ConfigInsertion* a, const ConfigInsertion* b) {
                     return a->beforeLine < b->beforeLine;
                   });
  auto next = pending.begin();
  // An insertion keyed before line 1 cannot wait for its line; it goes in front of line 1.
  std::int32_t line = 1;
  std::string text;
  for (;;) {
    bool end = false;
    stopOnFileFailure(input.atEnd(end), "read", inputName);
    if (end) break;
    bool dropped = false;
    for (; next != pending.end() && (*next)->beforeLine <= line; ++next) {
      for (const auto& value : (*next)->values) {
        stopOnFileFailure(output.writeLine(value), "write", outputName);
      }
      dropped = dropped || (*next)->dropsOldLine;
    }
    stopOnFileFailure(input.readLine(text), "read", inputName);
    if (!dropped) stopOnFileFailure(output.writeLine(text), "write", outputName);
    ++line;
  }
  ConfigCopyResult result;
  result.linesRead = line - 1;
  for (; next != pending.end(); ++next) result.unwritten.push_back(**next);
  return result;
}

}  // namespace quorvex
