// make-sample: writes a sample game installation of version 0.17 or 0.19 into a new directory.
//
//   make-sample --version 0.17|0.19 --seed N --players N [--npcs N] [--mail N] DIR
//
// The same seed gives the same bytes. DIR is created; an existing DIR must be empty, so a sample
// never lands on top of a real game.
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tools/sample_installation.h"

namespace quorvex::sample {
namespace {

constexpr std::string_view kSampleUsage =
    "usage: make-sample --version 0.17|0.19 --seed N --players N [--npcs N] [--mail N] DIR";

struct SampleCommand {
  SampleOptions options;
  std::filesystem::path directory;
};

// For an unsigned value from_chars accepts no sign and stops at the first character that is not a
// digit: "-3" fails at once, and "1x" fails because `end` stops before the x. A number too large
// for 64 bits reports an error. One above `max` is refused as well, but `value` has then already
// been overwritten.
bool parseNumber(std::string_view text, std::uint64_t max, std::uint64_t& value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value <= max;
}

// The command, or nullopt with `error` telling what is wrong.
std::optional<SampleCommand> parseSampleCommand(const std::vector<std::string>& arguments, std::string& error) {
  SampleCommand command;
  // The options carry defaults, so their values cannot tell whether the user gave them; these
  // flags can. --npcs and --mail have no flag, since leaving them out keeps the defaults.
  bool haveVersion = false, haveSeed = false, havePlayers = false, haveDirectory = false;
  // Reads into 64 bits first, so that 4294967296 is refused as too large instead of wrapping to 0.
  // `into` changes only on success.
  auto count = [&](std::string_view option, std::string_view text, std::uint32_t& into) {
    std::uint64_t value = 0;
    if (!parseNumber(text, std::numeric_limits<std::uint32_t>::max(), value)) {
      error = std::string(option) + " takes a number of records, not \"" + std::string(text) + "\"";
      return false;
    }
    into = static_cast<std::uint32_t>(value);
    return true;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.starts_with("--")) {
      if (i + 1 == arguments.size()) {
        error = argument + " needs a value";
        return std::nullopt;
      }
      // The next argument is the value whatever it looks like: in "--seed --players 2" the seed's
      // value is "--players", which is then refused as not a number.
      const std::string& value = arguments[++i];
      if (argument == "--version") {
        if (value == "0.17") {
          command.options.version = GameVersion::V017;
        } else if (value == "0.19") {
          command.options.version = GameVersion::V019;
        } else {
          error = "--version is 0.17 or 0.19, not \"" + value + "\"";
          return std::nullopt;
        }
        haveVersion = true;
      } else if (argument == "--seed") {
        if (!parseNumber(value, std::numeric_limits<std::uint64_t>::max(), command.options.seed)) {
          error = "--seed takes a number, not \"" + value + "\"";
          return std::nullopt;
        }
        haveSeed = true;
      } else if (argument == "--players") {
        if (!count(argument, value, command.options.players)) return std::nullopt;
        havePlayers = true;
      } else if (argument == "--npcs") {
        if (!count(argument, value, command.options.npcs)) return std::nullopt;
      } else if (argument == "--mail") {
        if (!count(argument, value, command.options.mail)) return std::nullopt;
      } else {
        error = "unknown option " + argument;
        return std::nullopt;
      }
    } else if (haveDirectory) {
      error = "one directory only, not also \"" + argument + "\"";
      return std::nullopt;
    } else if (argument.empty()) {
      error = "the directory name is empty";
      return std::nullopt;
    } else {
      command.directory = argument;
      haveDirectory = true;
    }
  }
  // Names the first missing item in this fixed order, so an empty command line reports --version
  // alone.
  const char* missing = !haveVersion   ? "--version"
                        : !haveSeed    ? "--seed"
                        : !havePlayers ? "--players"
                        : !haveDirectory ? "the directory"
                                         : nullptr;
  if (missing != nullptr) {
    error = std::string(missing) + " is missing";
    return std::nullopt;
  }
  return command;
}

}  // namespace
}  // namespace quorvex::sample

int main(int argc, char** argv) {
  using namespace quorvex::sample;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // Help is recognised only as the sole argument; beside others, --help goes through the parser as
  // an option that takes a value.
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << kSampleUsage << '\n';
    return 0;
  }
  std::string error;
  auto command = parseSampleCommand(arguments, error);
  if (!command) {
    std::cerr << "make-sample: " << error << '\n' << kSampleUsage << '\n';
    // Status 2 means a refused command line, before anything touched the disk; status 1 below
    // means that writing the installation failed.
    return 2;
  }
  try {
    writeSampleInstallation(command->directory, command->options);
  } catch (const SampleError& failure) {
    std::cerr << "make-sample: " << failure.what() << '\n';
    return 1;
  }
  // Reports the options actually used, including the defaults of --npcs and --mail when they were
  // not given.
  const SampleOptions& o = command->options;
  std::cout << "make-sample: a " << (o.version == GameVersion::V017 ? "0.17" : "0.19") << " installation in "
            << command->directory.string() << " (seed " << o.seed << ", " << o.players << " players, " << o.npcs
            << " NPCs, " << o.mail << " mail records)\n";
  return 0;
}
