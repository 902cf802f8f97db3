// How a run goes about converting its data files, apart from what it converts: whether a thread of
// its own converts each file's records, and how many records go together.
#pragma once

#include <cstddef>
#include <string>

namespace quorvex {

// The records a pass reads, converts and writes together, at most: a chunk's old and new records are
// each read and written in one call of the disk.
inline constexpr std::size_t kRecordsPerChunk = 1000;

struct RunSettings {
  // With it, a second thread takes every second chunk of each file, reading, converting and writing
  // it in turn with the run's thread; without it, the run's thread converts the chunks itself, one
  // after the other between reading and writing them, as on a system that cannot start a thread.
  bool partnerThread = true;
  std::size_t recordsPerChunk = kRecordsPerChunk;
  // --backup=DIR: the directory that the run keeps every file it replaces or deletes in, as the
  // operator named it (a host path, relative to the game directory unless absolute); empty for none.
  std::string backupDirectory{};
  // The name the program was started under, and the game directory of -C (empty without it), for
  // the line that tells how to put a backup back; the program's installed name where empty.
  std::string programName{};
  std::string gameDirectory{};
  // --answers=FILE and --defaults: the answers given beforehand (a host path as for the backup, empty
  // for none), and whether every question they leave out takes its default.
  std::string answersFile{};
  bool defaults = false;
  // --save-answers=FILE: where a run that committed writes the answers it took; empty for nowhere.
  std::string saveAnswersFile{};
  // --game-version=VERSION: the game's version as the operator gives it, which goes before the stamp
  // and the files' own word; empty for none.
  std::string gameVersion{};
};

}  // namespace quorvex
