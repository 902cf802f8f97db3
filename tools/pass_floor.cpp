// pass-floor: the data-file pass's own disk work over DATA\USERS.DAT of a game directory, and no
// conversion: the same calls through the host's disk as the pass makes (the data file opened, the
// temporary file created and its room reserved, the old records read a chunk at a time, the chunk's
// new records written at their place with their writeback started, the data file's cache dropped
// behind, the close that makes the new file durable, the rename over the data file), with the new
// records left as their buffer holds them: bytes of its own, written once through the first chunk's
// view, so that the system copies them from memory of the program's own as it copies the pass's
// records, and not from the one page of zeros that an untouched buffer maps (a later chunk lies up to
// a page further into the buffer, so its last part page, one in about 330, is still that page).
// tools/benchmark.sh times it beside the pass, as the floor that the pass's own I/O sets.
//
//   pass-floor DIR
//
// Gives 0 when DATA\USERS.DAT was replaced by a file of its records' new size; otherwise prints what
// the pass's files showed.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "converter/converter_plan.h"
#include "engine/pass_files.h"
#include "engine/record_chunk.h"
#include "engine/run_settings.h"
#include "testsupport/scripted_console.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/real_disk.h"

int main(int argc, char** argv) {
  using namespace quorvex;
  if (argc != 2 || std::string(argv[1]).starts_with("-")) {
    std::cerr << "usage: pass-floor DIR\n";
    return 2;
  }
  testsupport::ScriptedConsole console;
  RealDisk disk(argv[1]);
  SystemClock clock;
  Host host{console, disk, clock};
  const DataFileRow& row = converterPlan().dataFiles.front();
  std::vector<std::uint8_t> carried(row.layouts.newSize, 0);
  const DataFilePass pass{std::string(row.names.data), std::string(row.names.temporary), row.conversion, row.form,
                          row.layouts.written, carried, nullptr, nullptr, RunSettings{}};
  const int status = runWithFatalStop(console, [&] {
    PassFiles files(host, pass);
    files.openSource();
    files.createTemporary();
    const std::uint64_t records = files.countRecords(row.conversion->oldSize);
    if (files.reserve(records * row.conversion->newSize)) {
      RecordChunk chunk(row.conversion->oldSize, row.conversion->newSize, kRecordsPerChunk);
      chunk.place(0, static_cast<std::size_t>(std::min<std::uint64_t>(kRecordsPerChunk, records)));
      std::fill(chunk.newBytes().begin(), chunk.newBytes().end(), std::uint8_t{0x5A});
      for (std::uint64_t first = 0; first < records; first += kRecordsPerChunk) {
        chunk.place(first, static_cast<std::size_t>(std::min<std::uint64_t>(kRecordsPerChunk, records - first)));
        if (!files.readChunk(chunk)) {
          files.failRead();
          break;
        }
        if (!files.writeChunk(chunk)) break;
      }
    }
    files.flushTemporary();
    return files.finish() == PassOutcome::Replaced ? 0 : 1;
  });
  if (status != 0) std::cerr << console.text();
  return status;
}
