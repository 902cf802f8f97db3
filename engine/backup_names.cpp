/*
 * Works out a backup's staged and shown names from text alone, without touching the disk.
 */
#include "engine/backup_names.h"

#include "toolkit/disk.h"

namespace quorvex {

std::string stagedNameOf(std::string_view name) {
  std::string staged(name);
  // Two names that differ only in their last character would get the same staged name.
  if (!staged.empty()) staged.back() = '$';
  return staged;
}

std::string shownName(std::string_view name, std::string_view outsideDirectory) {
  if (!isOutsideName(name)) return std::string(name);
#ifdef _WIN32
  constexpr char kSeparator = '\\';
#else
  constexpr char kSeparator = '/';
#endif
  std::string shown(outsideDirectory);
  if (name.size() == kOutside.size()) return shown;
  std::string rest(name.substr(kOutside.size() + 1));
  for (char& c : rest) {
    if (c == '\\') c = kSeparator;
  }
  // A directory named as /mnt/old/ already ends in a separator and gets no second one.
  if (!shown.empty() && shown.back() != '/' && shown.back() != '\\') shown += kSeparator;
  return shown + rest;
}

}  // namespace quorvex
