// make-sample: writes a sample game installation of version 0.17 or 0.19 into a new directory.
//
//   make-sample --version 0.17|0.19 --seed N --players N [--npcs N] [--mail N] DIR
//
// The same seed gives the same bytes. DIR is created; an existing DIR must be empty, so a sample
// never lands on top of a real game.
#include <iostream>
#include <string>
#include <vector>

#include "tools/sample_installation.h"

int main(int argc, char** argv) {
  using namespace quorvex::sample;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << kSampleUsage << '\n';
    return 0;
  }
  std::string error;
  auto command = parseSampleCommand(arguments, error);
  if (!command) {
    std::cerr << "make-sample: " << error << '\n' << kSampleUsage << '\n';
    return 2;
  }
  try {
    writeSampleInstallation(command->directory, command->options);
  } catch (const SampleError& failure) {
    std::cerr << "make-sample: " << failure.what() << '\n';
    return 1;
  }
  const SampleOptions& o = command->options;
  std::cout << "make-sample: a " << (o.version == GameVersion::V017 ? "0.17" : "0.19") << " installation in "
            << command->directory.string() << " (seed " << o.seed << ", " << o.players << " players, " << o.npcs
            << " NPCs, " << o.mail << " mail records)\n";
  return 0;
}
