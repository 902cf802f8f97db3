/*
 * Turns a version stamp into text and back, and moves that text between memory and the game
 * directory. Reading goes from lookAtStamp, which fetches the file's bytes, to parseStamp, which
 * splits them into lines and holds each value to its own character set and length. Writing goes
 * from prepareStamp through stampText into the temporary file, and the caller is left to commit
 * it. Both directions share the heading, the end word and a fixed line order, so a change to the
 * form must be made in stampText and parseStamp together.
 */
#include "engine/version_stamp.h"

#include <charconv>

#include "engine/small_text.h"
#include "toolkit/error_numbers.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/open_file.h"

namespace quorvex {

namespace {

constexpr std::string_view kHeading = "Quorvex game version: the game ignores this file";
constexpr std::string_view kEnd = "end";

// What each value of a stamp may hold, so that nothing a stamp says can reach the screen or a name
// but what a stamp written by these programs holds.
bool allOf(std::string_view text, std::string_view characters, std::size_t longest) {
  return !text.empty() && text.size() <= longest && text.find_first_not_of(characters) == std::string_view::npos;
}

// The limits add up to 8: three digits, the dot and four digits. "0.18" splits into "0" and "18";
// in "0.1.8" the second part is "1.8", whose dot is no digit, so it fails.
bool isVersion(std::string_view text) {
  const std::size_t dot = text.find('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < text.size() && text.size() <= 8 &&
         allOf(text.substr(0, dot), "0123456789", 3) && allOf(text.substr(dot + 1), "0123456789", 4);
}

bool isProgram(std::string_view text) {
  return allOf(text, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._+ ", 64) && text.front() != ' ' &&
         text.back() != ' ';
}

// A backslash may stand only singly between two parts, and ".." is refused anywhere, so a name
// can't climb out of the game directory. "DATA\USERS.DAT" passes.
bool isGameName(std::string_view text) {
  return allOf(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.\\", 64) && text.front() != '\\' && text.back() != '\\' &&
         text.find("\\\\") == std::string_view::npos && text.find("..") == std::string_view::npos;
}

// The largest 64-bit number has 20 digits, so the length check alone still lets through some that
// are too large; from_chars reports those as out of range.
std::optional<std::uint64_t> numberOf(std::string_view text) {
  if (!allOf(text, "0123456789", 20)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Fixed positions cut "2027-01-03" into "2027", "01" and "03". numberOf refuses signs and blanks
// in each piece, and four digits at most always fit an int.
std::optional<CalendarDate> dateOf(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = numberOf(text.substr(0, 4));
  const auto month = numberOf(text.substr(5, 2));
  const auto day = numberOf(text.substr(8, 2));
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  return CalendarDate{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
}


}  // namespace

std::string isoDateText(const CalendarDate& date) {
  std::string year = std::to_string(date.year);
  while (year.size() < 4) year.insert(year.begin(), '0');
  return year + "-" + twoDigits(date.month) + "-" + twoDigits(date.day);
}

// Values go out as they are given, so the caller must supply ones that parseStamp accepts, or the
// next look finds no stamp.
std::string stampText(const VersionStamp& stamp) {
  std::string text = std::string(kHeading) + "\r\n";
  text += "version\t" + stamp.version + "\r\n";
  text += "program\t" + stamp.program + "\r\n";
  text += "date\t" + isoDateText(stamp.date) + "\r\n";
  for (const VersionStamp::Converted& file : stamp.converted) {
    text += std::string(file.lines ? "lines\t" : "records\t") + std::to_string(file.count) + "\t" + file.name + "\r\n";
  }
  return text + std::string(kEnd) + "\r\n";
}

std::optional<VersionStamp> parseStamp(std::string_view text) {
  if (text.size() > kStampLimit) return std::nullopt;
  const std::vector<std::string_view> lines = linesOf(text);
  // Five lines are the heading, version, program, date and end, so a stamp that lists no converted
  // file is still valid.
  if (lines.size() < 5 || lines.front() != kHeading || lines.back() != kEnd) return std::nullopt;
  const auto version = keyedValue(lines[1], "version");
  const auto program = keyedValue(lines[2], "program");
  const auto date = keyedValue(lines[3], "date");
  if (!version || !isVersion(*version) || !program || !isProgram(*program) || !date) return std::nullopt;
  const std::optional<CalendarDate> day = dateOf(*date);
  if (!day) return std::nullopt;
  VersionStamp stamp{std::string(*version), std::string(*program), *day, {}};
  // The loop stops before the last line, already known to be the end word.
  for (std::size_t k = 4; k + 1 < lines.size(); ++k) {
    std::string_view line = lines[k];
    const bool ofLines = line.starts_with("lines\t");
    if (!ofLines && !line.starts_with("records\t")) return std::nullopt;
    // Drops the key and its tab: 6 characters for "lines", 8 for "records".
    line.remove_prefix(ofLines ? 6 : 8);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint64_t> count = numberOf(line.substr(0, tab));
    // Any further tab stays in the name, where isGameName refuses it.
    const std::string_view name = line.substr(tab + 1);
    if (!count || !isGameName(name)) return std::nullopt;
    for (const VersionStamp::Converted& earlier : stamp.converted) {
      if (earlier.name == name) return std::nullopt;
    }
    stamp.converted.push_back({std::string(name), *count, ofLines});
  }
  return stamp;
}

StampLook lookAtStamp(Disk& disk) {
  StampLook look;
  std::string text;
  {
    OpenFile file(disk);
    int error = disk.open(kStampFile, OpenMode::Read, file.handle);
    // An absent file is an ordinary answer and no error: the look keeps its initial state,
    // Missing.
    if (error == kFileNotFound || error == kPathNotFound) return look;
    std::uint64_t size = 0;
    if (error == 0) error = disk.size(file.handle, size);
    // A file too long for a stamp is read no further: it is not one.
    if (error == 0 && size > kStampLimit) {
      look.state = StampState::NotAStamp;
      return look;
    }
    // Each step runs only while error is 0, so the first failure is the one reported.
    if (error == 0) {
      text.resize(static_cast<std::size_t>(size));
      std::size_t got = 0;
      error = disk.read(file.handle, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()}, got);
    }
    // Closed by hand so that a failing close counts as Unreadable too.
    if (error == 0) error = file.close();
    if (error != 0) {
      look.state = StampState::Unreadable;
      look.error = error;
      return look;
    }
  }
  const std::optional<VersionStamp> stamp = parseStamp(text);
  if (!stamp) {
    look.state = StampState::NotAStamp;
    return look;
  }
  look.state = StampState::Stamped;
  look.stamp = *stamp;
  return look;
}

// The file is closed before it is handed back, so the caller gets a finished file and has only the
// commit left.
std::unique_ptr<Replacement> prepareStamp(Host& host, const VersionStamp& stamp) {
  auto replacement = std::make_unique<Replacement>(host.disk, kStampFile, kTempStampFile);
  stopOnFileFailure(replacement->create(), "create", kTempStampFile);
  stopOnFileFailure(writeText(host.disk, replacement->handle(), stampText(stamp)), "write", kTempStampFile);
  stopOnFileFailure(replacement->close(), "close", kTempStampFile);
  return replacement;
}

}  // namespace quorvex
