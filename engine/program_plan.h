// Everything a program does to a game, as one value: the versions it converts between, the stale
// files it deletes, its data files in the order it converts them, and its configuration update. Each
// program builds its plan in one place, in its own folder; the engine's run and check work from the
// plan alone, and so do the tests and tools that walk a program's data files.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/convert_data_file.h"
#include "engine/file_look.h"
#include "engine/option_table.h"
#include "records/game_files.h"

namespace quorvex {

// Whose output record a data file's conversion fills: its own, or the one the file before it left.
// The player file and the non-player-character file share one, so that the text tails of the last
// player run on into the first non-player character, as the game's own files have them.
enum class CarriedRecord { Own, FromFileBefore };

// One data file of a program.
struct DataFileRow {
  DataFileNames names;  // the DOS name and that of its temporary file
  DataFileLayouts layouts;
  const RecordConversion* conversion = nullptr;
  PassForm form = PassForm::Section;
  CarriedRecord carried = CarriedRecord::Own;
};

// A version of the game that a program does not take, and what its refusal tells the operator to do.
struct OtherGameVersion {
  std::string_view version;  // "0.20"
  std::string_view advice;   // "quorvex-upgrader takes a game from 0.19 to 0.20."
};

struct ProgramPlan {
  std::string_view title;  // "Converter", as the start screen names the program
  std::string_view oldVersion;
  std::string_view newVersion;
  std::string_view intro;  // the line above the list of files the run will change
  bool listsConfig = false;  // whether that list names QUORVEX.CFG
  std::vector<std::string_view> staleFiles;  // of the old version, deleted by the clean-up
  std::vector<DataFileRow> dataFiles;        // in the order of the run
  // The game's other data files: looked for and named when missing, never opened.
  std::vector<DataFileNames> alsoLookedFor;
  OptionTable options;  // the configuration update
  // The game's other versions, as a stamp may name them.
  std::vector<OtherGameVersion> otherGameVersions;
  // Where a game whose files are all new already goes on from here, told when there is nothing to
  // convert; empty where this program is the last.
  std::string_view laterProgram{};
};

// One data file with its record types, as a program's folder declares it: the row of the plan, and
// the layouts that code working on the records themselves (the sample maker, tests, fuzzers) needs.
template <typename Old, typename New>
struct DataFileOf {
  using OldRecord = Old;
  using NewRecord = New;
  DataFileNames names;
  const RecordConversion* conversion = nullptr;
  PassForm form = PassForm::Section;
  CarriedRecord carried = CarriedRecord::Own;
  RecordsWritten written = RecordsWritten::AsMany;
  std::span<const OtherVersion> otherVersions{};

  DataFileRow row(std::string_view oldVersion, std::string_view newVersion) const {
    return {names, layoutsOf<Old, New>(oldVersion, newVersion, otherVersions, written), conversion, form, carried};
  }
};

// The rows of a program's data files, declared as a tuple of DataFileOf.
template <typename... Files>
std::vector<DataFileRow> rowsOf(const std::tuple<Files...>& files, std::string_view oldVersion,
                                std::string_view newVersion) {
  return std::apply([&](const auto&... file) { return std::vector<DataFileRow>{file.row(oldVersion, newVersion)...}; },
                    files);
}

// Calls `visit(file)` for each DataFileOf of the tuple, in order, with its record types at hand as
// `typename std::decay_t<decltype(file)>::OldRecord` and `NewRecord`.
template <typename... Files, typename Visit>
void forEachDataFile(const std::tuple<Files...>& files, Visit&& visit) {
  std::apply([&](const auto&... file) { (visit(file), ...); }, files);
}

// The names of the files the run will change, as the start screen lists them.
std::vector<std::string_view> listedFiles(const ProgramPlan& plan);

// The name the program is installed under: "quorvex-converter" for the Converter.
std::string installedNameOf(const ProgramPlan& plan);

}  // namespace quorvex
