// run-pass: the converter's data-file pass alone, over DATA\USERS.DAT of a game directory: no look
// at the files before it, no questions, no other file. tools/benchmark.sh times it against copying
// the same file, to measure the pass apart from the rest of a run.
//
//   run-pass [--no-partner-thread] [--records-per-chunk N] DIR
//
// --no-partner-thread: the records are converted on the pass's own thread, as on a system that
// cannot start a thread. --records-per-chunk N: chunks of at most N records (1,000 by default).
//
// Gives 0 when the file was replaced by its conversion; otherwise prints what the pass showed.
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "converter/converter_plan.h"
#include "engine/convert_data_file.h"
#include "engine/run_settings.h"
#include "testsupport/scripted_console.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/real_disk.h"

int main(int argc, char** argv) {
  using namespace quorvex;
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  RunSettings settings;
  std::string directory;
  bool wrong = false;
  for (std::size_t k = 0; k < arguments.size() && !wrong; ++k) {
    const std::string_view argument = arguments[k];
    if (argument == "--no-partner-thread") {
      settings.partnerThread = false;
    } else if (argument == "--records-per-chunk" && k + 1 < arguments.size()) {
      // A whole number of records, 1 or more, and nothing behind it.
      const std::string_view value = arguments[++k];
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), settings.recordsPerChunk);
      wrong = error != std::errc() || end != value.data() + value.size() || settings.recordsPerChunk == 0;
    } else if (directory.empty() && !argument.starts_with("-")) {
      directory = std::string(argument);
    } else {
      wrong = true;
    }
  }
  if (wrong || directory.empty()) {
    std::cerr << "usage: run-pass [--no-partner-thread] [--records-per-chunk N] DIR\n";
    return 2;
  }
  testsupport::ScriptedConsole console;
  RealDisk disk(directory);
  SystemClock clock;
  Host host{console, disk, clock};
  // The converter's first data file, as its plan has it.
  const DataFileRow& row = converterPlan().dataFiles.front();
  std::vector<std::uint8_t> carried(row.layouts.newSize, 0);
  RandomGenerator codes;
  ClockDates dates(clock);
  const DataFilePass pass{std::string(row.names.data), std::string(row.names.temporary), row.conversion, row.form,
                          row.layouts.written, carried, &codes, &dates, settings};
  const int status = runWithFatalStop(console, [&] { return convertDataFile(host, pass) == PassOutcome::Replaced ? 0 : 1; });
  if (status != 0) std::cerr << console.text();
  return status;
}
