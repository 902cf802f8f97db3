// A game installation as a set of files, moved between a directory on the host, the test disk and
// memory, and the answers that take each program through a whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testsupport/memory_disk.h"
#include "tools/sample_installation.h"

namespace quorvex::reliability {

using testsupport::Bytes;
using testsupport::MemoryDisk;

// File contents by DOS name (`DATA\USERS.DAT`), as the programs name them.
using GameFiles = std::map<std::string, Bytes>;

// A sample installation made by the sample maker, read back into memory.
GameFiles sampleGame(const sample::SampleOptions& options);

// Every regular file below `directory`, by DOS name; directory names are kept as they are on disk.
GameFiles readGameDirectory(const std::filesystem::path& directory);
// Writes each file below `directory`, making the directories on the way.
void writeGameDirectory(const std::filesystem::path& directory, const GameFiles& files);

void putOnDisk(MemoryDisk& disk, const GameFiles& files);

// The host path of a DOS name below `directory`.
std::filesystem::path hostPathOf(const std::filesystem::path& directory, const std::string& dosName);

// The answers of a whole run, one a line as in an answers file: the confirmation, every question of
// the configuration update, and the final key.
std::vector<std::string> converterAnswers();
std::vector<std::string> upgraderAnswers();
// The answers as the standard input of a piped run.
std::string answersInput(const std::vector<std::string>& answers);

// What differs between two installations, one line a file ("DATA\USERS.DAT: 2710 bytes, expected
// 2626, first difference at byte 0"), or nothing when they are the same. Far shorter than the
// files themselves in a failed check.
std::string differences(const GameFiles& expected, const GameFiles& actual);

// Where two texts part: the line number and both lines, or nothing when they are the same.
std::string textDifference(const std::string& expected, const std::string& actual);

// The first `records` whole records of a record file.
Bytes firstRecords(const Bytes& file, std::size_t recordSize, std::size_t records);

}  // namespace quorvex::reliability
