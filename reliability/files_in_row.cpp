/*
 * Runs a list of files through `convertDataFile` on a fresh memory disk and collects what is left
 * into a `RowOutcome`, which `outcomeDifference` compares with another. The passes share one
 * output record, one generator and one clock, so what a file turns into can depend on those before
 * it, and the order of the list matters.
 */
#include "reliability/files_in_row.h"

#include <stdexcept>

#include "testsupport/memory_disk.h"
#include "testsupport/record_bytes.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"

namespace quorvex::reliability {

namespace {

// Swaps the last three characters, so "A.DAT" gives "A.TMP"; the name must end in a three-letter
// extension.
std::string temporaryOf(const std::string& name) { return name.substr(0, name.size() - 3) + "TMP"; }

}  // namespace

// The first match wins. The reference points into `plan`, which must outlive it; an unknown name
// throws.
const DataFileRow& rowOf(const ProgramPlan& plan, std::string_view name) {
  for (const DataFileRow& row : plan.dataFiles) {
    if (row.names.data == name) return row;
  }
  throw std::invalid_argument("no data file " + std::string(name) + " in the plan");
}

RowOutcome convertInRow(const FilesInRow& row, const RunSettings& settings, int clockTurn) {
  testsupport::MemoryDisk disk;
  for (const auto& [name, bytes] : row.files) disk.addFile(name, bytes);
  testsupport::ScriptedConsole console;
  // With `clockTurn` 2, readings 0 and 1 give the 9th and reading 2 the 10th; with 0 every reading
  // gives the 10th.
  testsupport::SetClock clock(
      [clockTurn](int call) { return call < clockTurn ? CalendarDate{2031, 3, 9} : CalendarDate{2031, 3, 10}; });
  Host host{console, disk, clock};
  Bytes output(row.row->layouts.newSize);
  RandomGenerator codes;
  ClockDates dates(clock);
  for (const auto& [name, bytes] : row.files) {
    const DataFilePass pass{name,      temporaryOf(name),           row.row->conversion, row.row->form,
                            row.row->layouts.written, output, &codes, &dates, settings};
    convertDataFile(host, pass);
  }
  RowOutcome outcome;
  // Taken from the disk, not from `row.files`, so a leftover temporary or a vanished file shows up
  // in the comparison.
  for (const std::string& name : disk.fileNames()) outcome.files[name] = *disk.contents(name);
  outcome.transcript = console.transcript();
  outcome.output = output;
  outcome.codes = codes;
  outcome.clockReadings = clock.calls();
  return outcome;
}

std::string outcomeDifference(const RowOutcome& expected, const RowOutcome& actual) {
  std::string text = differences(expected.files, actual.files);
  if (expected.transcript != actual.transcript) {
    text += "the screen: " + textDifference(expected.transcript, actual.transcript) + "\n";
  }
  if (expected.output != actual.output) {
    text += "the output record after the last file:\n" + testsupport::hexDump(expected.output) + "\nagainst\n" +
            testsupport::hexDump(actual.output) + "\n";
  }
  // Compares whole generators but prints only their draws; equal counts here mean they differ in
  // something else.
  if (!(expected.codes == actual.codes)) {
    text += "the codes: " + std::to_string(expected.codes.draws()) + " draws against " +
            std::to_string(actual.codes.draws()) + "\n";
  }
  if (expected.clockReadings != actual.clockReadings) {
    text += "the clock: " + std::to_string(expected.clockReadings) + " readings against " +
            std::to_string(actual.clockReadings) + "\n";
  }
  return text;
}

}  // namespace quorvex::reliability
