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
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "converter/drinks_file.h"
#include "converter/king_file.h"
#include "converter/mail_file.h"
#include "converter/market_file.h"
#include "converter/player_record_v17.h"
#include "converter/quest_file.h"
#include "converter/shared/player_record_v18.h"
#include "converter/wanted_file.h"

namespace quorvex::sample {

// The sample's own generator (splitmix64): small, fast, and the same on every host.
class SampleRandom {
 public:
  explicit SampleRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // A number from 0 to n-1; n must be at least 1.
  std::uint32_t below(std::uint32_t n);
  // A number from lo to hi, both included.
  int between(int lo, int hi);
  // True in `percent` of the draws.
  bool chance(int percent) { return below(100) < static_cast<std::uint32_t>(percent); }

 private:
  std::uint64_t state_;
};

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

// The lines of QUORVEX.CFG: 150 for 0.17, 196 for 0.19 (the 0.18 converter's 46 new lines on top).
inline constexpr int kConfigLines017 = 150;
inline constexpr int kConfigLines019 = 196;

// A file of the installation that could not be written; what() names it and the reason.
class SampleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the installation into `directory`, which is created when missing and must otherwise be
// empty: the maker never writes over an existing game. Throws SampleError.
void writeSampleInstallation(const std::filesystem::path& directory, const SampleOptions& options);

// The records, one by one, as the installation holds them. `random` is the stream of one file.
PlayerRecordV17 samplePlayerV17(SampleRandom& random);
PlayerRecordV18 samplePlayerV19(SampleRandom& random);
KingRecordV17 sampleKingV17(SampleRandom& random);
KingRecordV18 sampleKingV19(SampleRandom& random);
MailRecordV17 sampleMailV17(SampleRandom& random);
MailRecordV18 sampleMailV19(SampleRandom& random);
QuestRecordV17 sampleQuestV17(SampleRandom& random);
QuestRecordV18 sampleQuestV19(SampleRandom& random);
DrinkRecordV17 sampleDrinkV17(SampleRandom& random);
DrinkRecordV18 sampleDrinkV19(SampleRandom& random);
MarketRecordV17 sampleMarketV17(SampleRandom& random);
MarketRecordV18 sampleMarketV19(SampleRandom& random);
WantedRecordV17 sampleWantedV17(SampleRandom& random);
WantedRecordV18 sampleWantedV19(SampleRandom& random);

// The command line of make-sample, without the program name:
//   --version 0.17|0.19 --seed N --players N [--npcs N] [--mail N] DIR
struct SampleCommand {
  SampleOptions options;
  std::filesystem::path directory;
};
// The command, or nullopt with `error` telling what is wrong.
std::optional<SampleCommand> parseSampleCommand(std::span<const std::string> arguments, std::string& error);

inline constexpr std::string_view kSampleUsage =
    "usage: make-sample --version 0.17|0.19 --seed N --players N [--npcs N] [--mail N] DIR";

}  // namespace quorvex::sample
