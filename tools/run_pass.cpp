// run-pass: the converter's data-file pass alone, over DATA\USERS.DAT of a game directory: no look
// at the files before it, no questions, no other file. tools/benchmark.sh times it against copying
// the same file, to measure the pass apart from the rest of a run.
//
//   run-pass [--threads N] DIR
//
// Gives 0 when the file was replaced by its conversion; otherwise prints what the pass showed.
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
  unsigned threads = RunSettings{}.conversionThreads;
  std::string directory;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    if (arguments[k] == "--threads" && k + 1 < arguments.size()) {
      const std::string value(arguments[++k]);
      threads = conversionThreadsFrom(value.c_str(), 0);
      if (threads == 0) directory.clear();
    } else if (directory.empty() && !arguments[k].starts_with("--")) {
      directory = std::string(arguments[k]);
    } else {
      directory.clear();
      break;
    }
  }
  if (directory.empty() || threads == 0) {
    std::cerr << "usage: run-pass [--threads 1..64] DIR\n";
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
                          row.layouts.written, carried, &codes, &dates, RunSettings{threads, kRecordsPerChunk}};
  const int status = runWithFatalStop(console, [&] { return convertDataFile(host, pass) == PassOutcome::Replaced ? 0 : 1; });
  if (status != 0) std::cerr << console.text();
  return status;
}
