// Every line the programs write, their usage texts and their manual pages as man renders them fit a
// window of 80 columns: the kept runs of every installation shape, the checks of the same games,
// the refusals where no game is, and the pages. The game's own texts (the option questions as the
// game words them, and a File-Alert that follows its progress line on the same screen line, as the
// game shows it) are the only lines allowed to be wider.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/game_directory.h"
#include "testsupport/pty_session.h"

using namespace quorvex::testsupport;

namespace quorvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The width of a line in characters: UTF-8 continuation bytes take no column.
std::size_t columnsOf(const std::string& line) {
  std::size_t columns = 0;
  for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return columns;
}

// A transcript's line without the colour marks of a kept screen ("{Green}").
std::string withoutColourMarks(const std::string& line) {
  std::string plain;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const std::size_t close = line[at] == '{' ? line.find('}', at) : std::string::npos;
    if (close != std::string::npos && close - at <= 14 && line.find_first_of(" \\", at) > close) {
      at = close;
      continue;
    }
    plain += line[at];
  }
  return plain;
}

// The game's own texts, which it words so: the option questions (on the screen, and in a manual
// page's list of them), and an alert on its progress line.
bool gamesOwnText(const std::string& line) {
  static const std::set<std::string> kQuestions = {
      "Allow the King to feed the wolves with how many children per day (0-5, default is 1)",
      "Allow the King to put how many kids in the Royal Orphanage per day (0-5, default is 1)",
      "How many Resurrections should a player be allowed per day (0-60000, default is 3)",
      "How many Pick-Pocket attempts: player / day (0-60000, default is 5)"};
  // A manual page lists the questions indented.
  const std::size_t text = line.find_first_not_of(' ');
  return kQuestions.contains(text == std::string::npos ? line : line.substr(text)) ||
         line.find(" format...File-Alert! ") != std::string::npos;
}

// Each line wider than 80 columns, with where it comes from.
void collectWide(const std::string& where, const std::string& text, bool colourMarks, std::vector<std::string>& wide) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (colourMarks) line = withoutColourMarks(line);
    if (columnsOf(line) > 80 && !gamesOwnText(line)) {
      wide.push_back(where + ": " + std::to_string(columnsOf(line)) + ": " + line);
    }
    start = end + 1;
  }
}

std::string readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string programOf(const std::string& golden) {
  return golden.starts_with("converter") ? CONVERTER_PATH : UPGRADER_PATH;
}

TEST(EightyColumns, EveryLineOfTheRunsTheChecksTheUsageAndThePagesFits) {
  std::vector<std::string> wide;
  ProcessOptions options;
  for (const auto& entry : fs::directory_iterator(GOLDEN_DIRECTORY)) {
    const std::string name = entry.path().filename().string();
    collectWide(name + " run", readWhole(entry.path() / "screen.txt"), true, wide);
    // The same game checked, and checked again once converted.
    for (const char* state : {"before", "after"}) {
      GameDirectory game;
      fs::copy(entry.path() / state, game.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      options.workingDirectory = game.path();
      const PipedRun check = runPiped(programOf(name), {"--check"}, "", options, 30s);
      collectWide(name + " check " + state, check.output, false, wide);
    }
  }
  GameDirectory nowhere;
  options.workingDirectory = nowhere.path();
  for (const char* program : {CONVERTER_PATH, UPGRADER_PATH}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{}, {"--check"}, {"--help"}}) {
      const PipedRun run = runPiped(program, args, "", options, 30s);
      collectWide(std::string(program) + " " + (args.empty() ? "" : args.front()), run.output, false, wide);
    }
  }
  EXPECT_EQ(wide, std::vector<std::string>{});

  if (::access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "no man on this machine to render the pages";
  std::vector<std::string> widePages;
  for (const char* page : {"quorvex-converter.1", "quorvex-upgrader.1"}) {
    ProcessOptions rendering;
    rendering.environment = {"LC_ALL=C", "MANWIDTH=80", "MAN_KEEP_FORMATTING"};
    const PipedRun shown = runPiped("/usr/bin/man", {"-P", "cat", "-l", std::string(MAN_DIRECTORY) + "/" + page}, "",
                                    rendering, 60s);
    ASSERT_NE(shown.output.find("SYNOPSIS"), std::string::npos) << shown.errors;
    collectWide(page, shown.output, false, widePages);
  }
  EXPECT_EQ(widePages, std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvex::test
