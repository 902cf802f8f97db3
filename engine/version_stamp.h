// The game's own record of its version, QUORVEX.VER beside QUORVEX.CFG. The game ignores it; the
// commit of every run that converts a game writes it, in the same commit as the data, so that it is
// there exactly when the run's changes are. A later run reads it before anything else: a game that
// carries a stamp is what its stamp says, and its files are not judged by their contents alone.
//
// The stamp is a short text of tab-separated lines, CR LF after each: a heading, the version, the
// program that made it (with its own version), the date, the files it converted with their record or
// line counts, and an end line. It lies in the game directory, so anyone who may write the game may
// write it: it is read strictly, and a stamp that is not exactly of this form is no stamp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/clock.h"
#include "toolkit/disk.h"
#include "toolkit/host.h"
#include "toolkit/replacement.h"

namespace quorvex {

// The stamp in the game directory, and the name it is written under before the commit puts it in place.
inline constexpr std::string_view kStampFile = "QUORVEX.VER";
inline constexpr std::string_view kTempStampFile = "TEMP.VER";

struct VersionStamp {
  std::string version;  // the game's version after the run that wrote it: "0.18"
  std::string program;  // the program that wrote it, with its version: "quorvex-converter 1.0.0"
  CalendarDate date{};  // the day of that run
  // What that run converted: a data file with its records, QUORVEX.CFG with its lines.
  struct Converted {
    std::string name;
    std::uint64_t count = 0;
    bool lines = false;  // the count is of lines (QUORVEX.CFG), else of records
    friend bool operator==(const Converted&, const Converted&) = default;
  };
  std::vector<Converted> converted;
  friend bool operator==(const VersionStamp&, const VersionStamp&) = default;
};

std::string stampText(const VersionStamp& stamp);
// The stamp the text holds, or nothing where it is not exactly a stamp's text: another heading, a line
// it does not know or a line twice, a version, program, date or name with characters a stamp never
// holds, a number that is none.
std::optional<VersionStamp> parseStamp(std::string_view text);

// The day as the stamp writes it: "2027-01-03".
std::string isoDateText(const CalendarDate& date);

// The stamp as the look finds it.
enum class StampState {
  Missing,     // no QUORVEX.VER: the game is judged by its files
  Stamped,     // a stamp that reads
  Unreadable,  // there, but it does not open or cannot be read to its end
  NotAStamp,   // it reads, but is not a stamp's text
};
struct StampLook {
  StampState state = StampState::Missing;
  VersionStamp stamp;  // Stamped
  int error = 0;       // Unreadable: the disk's error number
};
StampLook lookAtStamp(Disk& disk);

// TEMP.VER written with the stamp, whole and durable, for the commit to put in QUORVEX.VER's place. A
// failed step is a fatal stop, which takes TEMP.VER with it.
std::unique_ptr<Replacement> prepareStamp(Host& host, const VersionStamp& stamp);

// A stamp's longest text as the look reads it: anything longer is no stamp.
inline constexpr std::uint64_t kStampLimit = 4096;

}  // namespace quorvex
