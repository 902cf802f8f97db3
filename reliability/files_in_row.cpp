#include "reliability/files_in_row.h"

#include "testsupport/memory_disk.h"
#include "testsupport/record_bytes.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"

namespace quorvex::reliability {

namespace {

std::string temporaryOf(const std::string& name) { return name.substr(0, name.size() - 3) + "TMP"; }

}  // namespace

RowOutcome convertInRow(const FilesInRow& row, const RunSettings& settings, int clockTurn) {
  testsupport::MemoryDisk disk;
  for (const auto& [name, bytes] : row.files) disk.addFile(name, bytes);
  testsupport::ScriptedConsole console;
  testsupport::SetClock clock(
      [clockTurn](int call) { return call < clockTurn ? CalendarDate{2031, 3, 9} : CalendarDate{2031, 3, 10}; });
  Host host{console, disk, clock};
  Bytes input(row.kind->oldSize);
  Bytes output(row.kind->newSize);
  RandomGenerator codes;
  ClockDates dates(clock);
  for (const auto& [name, bytes] : row.files) {
    const DataFilePass pass{name,     temporaryOf(name),  input,
                            output,   {},                 row.form,
                            row.atLeastOneRecord, chunkedConversion(settings, *row.kind, row.drawsCodes ? &codes : nullptr, &dates)};
    convertDataFile(host, pass);
  }
  RowOutcome outcome;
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
