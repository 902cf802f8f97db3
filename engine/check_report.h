// The check: what a run would do with a game, told file by file before any run, with nothing
// changed. It takes the same look as the run and adds what the run itself finds out only part way:
// whether the directories take the temporary files, whether each file can be replaced, and whether
// the disk has room for each new file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/run_look.h"
#include "toolkit/host.h"

namespace quorvex {

struct CheckPlan {
  std::string_view oldVersion;  // "0.17"
  std::string_view newVersion;  // "0.18"
  std::span<LookedAtFile> files;  // the data files in the run's order; the check fills in their looks
  // The files the clean-up of the run deletes (none for the upgrader).
  std::span<const std::string_view> staleFiles;
  ConfigRule config;
  // The number of lines the update adds to QUORVEX.CFG, for the room its new file needs.
  std::int32_t configLinesAdded = 0;
  // The upgrader's QUORVEX.CFG cannot show that it holds the new options: it is updated only in a
  // run that converts player records.
  bool configOnlyWithRecords = false;
};

// Writes the report, ending in one line: the run can go ahead, there is nothing to convert, or the
// run cannot go ahead and why. Gives the exit status: 0 for the first two, 1 for the last.
int checkInstallation(Host& host, const CheckPlan& plan);

}  // namespace quorvex
