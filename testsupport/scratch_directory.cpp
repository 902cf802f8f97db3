#include "testsupport/scratch_directory.h"

#include <atomic>
#include <chrono>
#include <random>
#include <system_error>

namespace quorvex::testsupport {

std::filesystem::path makeScratchDirectory(const std::string& prefix) {
  namespace fs = std::filesystem;
  static std::atomic<unsigned> made{0};
  std::random_device device;
  // The clock and a count as well, should the device give the same numbers in every process.
  std::mt19937_64 random(device() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         (std::uint64_t{made++} << 48));
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0;; ++attempt) {
    std::string name = prefix + "-";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % kLetters.size()];
    std::error_code error;
    // create_directory is false, without an error, when the name is taken: another name is tried.
    if (fs::create_directory(base / name, error)) {
      fs::permissions(base / name, fs::perms::owner_all, fs::perm_options::replace);
      return base / name;
    }
    if (error || attempt == 100) {
      throw fs::filesystem_error("no new directory below the temporary directory", base / name, error);
    }
  }
}

}  // namespace quorvex::testsupport
