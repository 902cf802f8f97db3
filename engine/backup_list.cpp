/*
 * Writes a BackupList as tab-separated lines and reads it back, both sides keeping one fixed
 * order: heading, program, old version, new version, files, end. The reader gives no partial list:
 * one bad line refuses the whole text.
 */
#include "engine/backup_list.h"

#include <charconv>

#include "engine/small_text.h"

namespace quorvex {

namespace {

constexpr std::string_view kHeading = "Quorvex maintenance: a backup of the game before a run";
constexpr std::string_view kEnd = "end";


}  // namespace

std::string backupListText(const BackupList& list) {
  std::string text = std::string(kHeading) + "\r\n";
  text += "program\t" + list.program + "\r\n";
  text += "from\t" + list.oldVersion + "\r\n";
  text += "to\t" + list.newVersion + "\r\n";
  for (const BackupList::File& file : list.files) {
    // The name goes in unescaped, so it must hold no tab for the list to read back.
    text += "file\t" + std::to_string(file.bytes) + "\t" + file.name + "\r\n";
  }
  return text + std::string(kEnd) + "\r\n";
}

std::optional<BackupList> parseBackupList(std::string_view text) {
  const std::vector<std::string_view> lines = linesOf(text);
  // Five lines are the heading, the three keyed lines and the end, so a list of no files passes
  // and lines[1] to lines[3] exist.
  if (lines.size() < 5 || lines.front() != kHeading || lines.back() != kEnd) return std::nullopt;
  const auto program = keyedValue(lines[1], "program");
  const auto from = keyedValue(lines[2], "from");
  const auto to = keyedValue(lines[3], "to");
  if (!program || !from || !to) return std::nullopt;
  BackupList list{std::string(*program), std::string(*from), std::string(*to), {}};
  for (std::size_t k = 4; k + 1 < lines.size(); ++k) {
    std::string_view line = lines[k];
    if (!line.starts_with("file\t")) return std::nullopt;
    line.remove_prefix(5);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0 || tab + 1 == line.size()) return std::nullopt;
    BackupList::File file;
    const std::string_view size = line.substr(0, tab);
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), file.bytes);
    // from_chars stops at the first character that is no digit, so "12x" gives 12 without an
    // error; only the end pointer shows the rest.
    if (error != std::errc() || end != size.data() + size.size()) return std::nullopt;
    file.name = line.substr(tab + 1);
    if (file.name.find('\t') != std::string::npos) return std::nullopt;
    list.files.push_back(std::move(file));
  }
  return list;
}

}  // namespace quorvex
