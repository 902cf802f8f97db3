// A game directory in a fresh temporary folder, for runs of the built programs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/bytes.h"
#include "testsupport/scratch_directory.h"

namespace quorvex::test {

using testsupport::Bytes;

class GameDirectory {
 public:
  GameDirectory() : root_(testsupport::makeScratchDirectory("quorvex-game").string()) {}
  ~GameDirectory() {
    std::error_code ignored;
    // Give every file its write bit back, so that read-only fixtures can be removed.
    for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(root_, ignored);
  }
  GameDirectory(const GameDirectory&) = delete;
  GameDirectory& operator=(const GameDirectory&) = delete;

  const std::string& path() const { return root_; }

  // `name` is a host path below the game directory, such as "DATA/USERS.DAT".
  void write(const std::string& name, const Bytes& bytes) const {
    std::filesystem::path file = std::filesystem::path(root_) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void write(const std::string& name, const std::string& text) const { write(name, Bytes(text.begin(), text.end())); }

  std::optional<Bytes> read(const std::string& name) const {
    std::ifstream in(std::filesystem::path(root_) / name, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(std::filesystem::path(root_) / name); }

  // Mode 0444 on POSIX; on Windows, where only the owner's write bit counts, the read-only attribute.
  void makeReadOnly(const std::string& name) const {
    using std::filesystem::perms;
    std::filesystem::permissions(std::filesystem::path(root_) / name,
                                 perms::owner_read | perms::group_read | perms::others_read);
  }

 private:
  std::string root_;
};

// Today's date as the programs write it, MMDDYYYY.
inline std::string todayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[40];
  std::snprintf(text, sizeof text, "%02d%02d%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return text;
}

// Lines joined with CR LF line ends, as the game's configuration file holds them.
inline std::string configText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The lines of a configuration file, each ended by CR LF; a last line without one counts too.
inline std::vector<std::string> configLines(const Bytes& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find("\r\n", start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::vector<std::string> numberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("old line " + std::to_string(i));
  return lines;
}

}  // namespace quorvex::test
