// A small text file (a record of the run, a backup's list) read whole through the disk seam.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/disk.h"

namespace quorvex {

// Reads the file whole into `text`: 0, or the disk's error number; a file larger than `limit` bytes
// is no such file (5), and is not read.
int readSmallText(Disk& disk, std::string_view name, std::string& text, std::uint64_t limit = 1u << 20);

// The lines of a text, each without its line end (CR LF or LF); a last line without one counts.
std::vector<std::string_view> linesOf(std::string_view text);

// The number that the whole of `text` spells in decimal digits, as a record writes one; false for
// any other text or a number beyond 64 bits.
bool decimalNumber(std::string_view text, std::uint64_t& number);

// The value of a record's line "key<TAB>value", where the line has that key and one value, no tab in
// it: nothing otherwise.
std::optional<std::string_view> keyedValue(std::string_view line, std::string_view key);

// Writes `text` into `handle`, a file made new and open for writing.
int writeText(Disk& disk, FileHandle handle, std::string_view text);

}  // namespace quorvex
