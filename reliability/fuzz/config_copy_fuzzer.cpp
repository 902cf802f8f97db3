// copyConfigWithInsertions on arbitrary configuration files. The first byte picks the insertions
// (those of 0.18, those of 0.20, or a few made from the next bytes) and the chunk size of the
// reader and writer; the rest is the old QUORVEX.CFG.
//
// The copy is compared byte for byte with a model: the old file split into lines here (a line
// ends at CR, CR LF or LF; Ctrl-Z or the end of the bytes ends the file), the insertions placed as
// the mapping says, and every line written with CR LF.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/config_copy.h"
#include "reliability/fuzz/fuzz_check.h"
#include "testsupport/memory_disk.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

std::vector<std::string> linesOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < size && data[i] != 26) {
    std::string line;
    while (i < size && data[i] != '\r' && data[i] != '\n' && data[i] != 26) line.push_back(static_cast<char>(data[i++]));
    if (i < size && data[i] == '\r') {
      ++i;
      if (i < size && data[i] == '\n') ++i;
    } else if (i < size && data[i] == '\n') {
      ++i;
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<ConfigInsertion> insertionsOf018() {
  std::vector<std::string> block;
  for (int option = 149; option <= 193; ++option) block.push_back("value " + std::to_string(option));
  return {{12, {"value 12"}, true, 12, 12},
          {53, {"value 53"}, true, 53, 53},
          {132, {"value 132"}, false, 132, 132},
          {148, block, false, 149, 193}};
}

std::vector<ConfigInsertion> insertionsOf020() { return {{195, {"value 195", "value 196"}, false, 195, 196}}; }

// Up to four insertions from the input's bytes: each its line (0 to 255), whether it drops the old
// line, and 0 to 3 values.
std::vector<ConfigInsertion> madeInsertions(const std::uint8_t*& data, std::size_t& size) {
  std::vector<ConfigInsertion> insertions;
  if (size == 0) return insertions;
  const std::size_t count = data[0] % 5;
  ++data;
  --size;
  for (std::size_t k = 0; k < count && size >= 2; ++k) {
    ConfigInsertion insertion;
    insertion.beforeLine = data[0];
    insertion.dropsOldLine = (data[1] & 1) != 0;
    for (int v = 0; v < (data[1] >> 1) % 4; ++v) {
      insertion.values.push_back("made " + std::to_string(k) + "." + std::to_string(v));
    }
    insertions.push_back(insertion);
    data += 2;
    size -= 2;
  }
  return insertions;
}

// The mapping: in front of old line L go the values of every insertion keyed on L or before (in line
// order, the given order among equals), and line L follows unless one of them drops it. Insertions
// keyed behind the last line are not written.
Bytes expectedCopy(const std::vector<std::string>& lines, const std::vector<ConfigInsertion>& insertions,
                   std::size_t& unwritten) {
  std::vector<ConfigInsertion> pending = insertions;
  std::stable_sort(pending.begin(), pending.end(),
                   [](const ConfigInsertion& a, const ConfigInsertion& b) { return a.beforeLine < b.beforeLine; });
  std::string text;
  std::size_t next = 0;
  for (std::size_t l = 1; l <= lines.size(); ++l) {
    bool dropped = false;
    for (; next < pending.size() && pending[next].beforeLine <= static_cast<std::int32_t>(l); ++next) {
      for (const auto& value : pending[next].values) text += value + "\r\n";
      dropped = dropped || pending[next].dropsOldLine;
    }
    if (!dropped) text += lines[l - 1] + "\r\n";
  }
  unwritten = pending.size() - next;
  return Bytes(text.begin(), text.end());
}

}  // namespace
}  // namespace quorvex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvex;
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  ++data;
  --size;
  std::vector<ConfigInsertion> insertions;
  switch (selector % 3) {
    case 0: insertions = insertionsOf018(); break;
    case 1: insertions = insertionsOf020(); break;
    default: insertions = madeInsertions(data, size); break;
  }
  // Small chunks put line ends, and a CR and its LF, on chunk boundaries.
  const std::size_t chunk = 1 + (selector / 3) % 64;

  MemoryDisk disk;
  disk.addFile("QUORVEX.CFG", Bytes(data, data + size));
  FileHandle in = kNotOpen;
  FileHandle out = kNotOpen;
  FUZZ_CHECK(disk.open("QUORVEX.CFG", OpenMode::Read, in) == 0, "open");
  FUZZ_CHECK(disk.create("TEMP.CFG", "", out) == 0, "create");
  LineReader reader(disk, in, chunk);
  LineWriter writer(disk, out, chunk);
  const ConfigCopyResult result = copyConfigWithInsertions(reader, "QUORVEX.CFG", writer, "TEMP.CFG", insertions);
  FUZZ_CHECK(writer.flush() == 0, "flush");
  FUZZ_CHECK(disk.close(out) == 0 && disk.close(in) == 0, "close");

  const std::vector<std::string> lines = linesOf(data, size);
  std::size_t unwritten = 0;
  const Bytes expected = expectedCopy(lines, insertions, unwritten);
  FUZZ_CHECK(result.linesRead == static_cast<std::int32_t>(lines.size()), "%d lines read of %zu", result.linesRead,
             lines.size());
  FUZZ_CHECK(result.unwritten.size() == unwritten, "%zu insertions reported unwritten, expected %zu",
             result.unwritten.size(), unwritten);
  const Bytes copy = *disk.contents("TEMP.CFG");
  FUZZ_CHECK(copy == expected, "the copy (%zu bytes) differs from the mapping (%zu bytes)", copy.size(),
             expected.size());
  return 0;
}
