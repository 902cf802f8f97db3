// A sample game installation of version 0.17 or 0.19, made from a seed.
//
// Every file a game directory of that version holds is written with plausible contents: records whose
// texts fit their capacities and whose ranged fields lie in their ranges, names and numbers of many
// lengths, and a configuration file of the version's length. The same seed always gives the same
// bytes, so a sample serves as a fixture for tests, a directory to try the programs in, and the input
// of the benchmark.
//
// The maker writes real files with the standard library; it is a tool beside the programs and does
// not go through their disk seam. Names on disk are upper case, as the game writes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>


namespace quorvex::sample {

enum class GameVersion { V017, V019 };

struct SampleOptions {
  GameVersion version = GameVersion::V017;
  std::uint64_t seed = 1;
  std::uint32_t players = 40;  // records of DATA\USERS.DAT
  std::uint32_t npcs = 24;     // records of DATA\NPCS.DAT
  std::uint32_t mail = 20;     // records of DATA\MAIL.DAT
  std::uint32_t quests = 12;
  std::uint32_t drinks = 9;
  std::uint32_t market = 10;
  std::uint32_t wanted = 6;
};

// The lines of QUORVEX.CFG of 0.17; one of 0.19 has the lines the 0.18 update adds on top.
inline constexpr int kConfigLines017 = 150;

// A file of the installation that could not be written; what() names it and the reason.
class SampleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the installation into `directory`, which is created when missing and must otherwise be
// empty: the maker never writes over an existing game. Throws SampleError.
void writeSampleInstallation(const std::filesystem::path& directory, const SampleOptions& options);

}  // namespace quorvex::sample
