// The operator's mix, on the built programs: a run with --backup, then QUORVEX.CFG edited as a sysop
// edits it, then one data file put back from the backup (cp ../bk/DATA/USERS.DAT DATA/), and the
// program run again. The stamp the first run wrote says the game is new: the run converts the file
// put back, leaves QUORVEX.CFG byte for byte as the sysop left it (its lines are never read for the
// game's version again) and the stamp as it was, and the game is then the first run's again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reliability/workspace.h"

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;

bool isConverter(const ProgramUnderTest& program) { return &program == &theConverter(); }

// The lines of a configuration and back, each with its own line end kept in the text.
std::vector<std::string> linesOf(const Bytes& config) {
  std::vector<std::string> lines;
  std::string line;
  for (std::uint8_t byte : config) {
    line += static_cast<char>(byte);
    if (byte == '\n') lines.push_back(std::exchange(line, {}));
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Where a line's text ends: before its CR LF, its LF, or at its end.
std::size_t endOf(const std::string& line) {
  std::size_t end = line.size();
  if (end > 0 && line[end - 1] == '\n') --end;
  if (end > 0 && line[end - 1] == '\r') --end;
  return end;
}

Bytes bytesOf(const std::vector<std::string>& lines) {
  Bytes bytes;
  for (const std::string& line : lines) bytes.insert(bytes.end(), line.begin(), line.end());
  return bytes;
}

struct Edit {
  const char* what;
  std::function<Bytes(const Bytes&)> edit;
};

std::vector<Edit> edits() {
  auto eachLine = [](std::function<std::string(std::string)> change) {
    return [change](const Bytes& config) {
      std::vector<std::string> lines = linesOf(config);
      for (std::string& line : lines) line = change(line);
      return bytesOf(lines);
    };
  };
  return {
      {"none", [](const Bytes& config) { return config; }},
      {"a blank after a word",
       [](const Bytes& config) {
         std::vector<std::string> lines = linesOf(config);
         lines.at(159).insert(endOf(lines.at(159)), " ");
         return bytesOf(lines);
       }},
      {"trailing blanks on every line", eachLine([](std::string line) { return line.insert(endOf(line), "  "); })},
      {"a line added at the top",
       [](const Bytes& config) {
         std::vector<std::string> lines = linesOf(config);
         lines.insert(lines.begin(), "; the sysop's note\r\n");
         return bytesOf(lines);
       }},
      {"a line removed above the options",
       [](const Bytes& config) {
         std::vector<std::string> lines = linesOf(config);
         lines.erase(lines.begin() + 5);
         return bytesOf(lines);
       }},
      {"the currency renamed",
       [](const Bytes& config) {
         std::vector<std::string> lines = linesOf(config);
         lines.at(159) = "silver\r\n";
         lines.at(160) = "mark\r\n";
         lines.at(161) = "marks\r\n";
         return bytesOf(lines);
       }},
      {"LF line ends", eachLine([](std::string line) {
         if (line.ends_with("\r\n")) line.erase(line.size() - 2, 1);
         return line;
       })},
      {"a Ctrl-Z at the end",
       [](const Bytes& config) {
         Bytes edited = config;
         edited.push_back(26);
         return edited;
       }},
  };
}

class StampedMixTest : public testing::TestWithParam<const ProgramUnderTest*> {};

TEST_P(StampedMixTest, AFilePutBackFromTheBackupIsConvertedAndTheConfigurationLeftAsItIs) {
  const ProgramUnderTest& program = *GetParam();
  const std::vector<std::string> names =
      isConverter(program)
          ? std::vector<std::string>{"DATA\\USERS.DAT", "DATA\\NPCS.DAT",     "DATA\\KING.DAT",     "DATA\\MAIL.DAT",
                                     "DATA\\RQUESTS.DAT", "DATA\\DRINKS.DAT", "DATA\\PLMARKET.DAT", "DATA\\WANTED.DAT"}
          : std::vector<std::string>{"DATA\\USERS.DAT", "DATA\\NPCS.DAT"};
  const GameFiles game = sampleGame(sampleOf(program, 5, 3));
  std::size_t mixes = 0;
  for (const Edit& edit : edits()) {
    if (!isConverter(program) && std::string(edit.what) == "the currency renamed") continue;
    SCOPED_TRACE(edit.what);
    Workspace workspace(game);
    ChildOptions options = workspace.options(program.answers);
    options.arguments = {"--backup=../bk"};
    const ProgramRun first = runProgram(program, workspace, options);
    ASSERT_EQ(first.exit, ChildExit::exited(0)) << first.screen << first.errors;
    GameFiles finished = workspace.files();
    ASSERT_EQ(finished.count("QUORVEX.VER"), 1u);
    finished.at("QUORVEX.CFG") = edit.edit(finished.at("QUORVEX.CFG"));
    const GameFiles backup = readGameDirectory(workspace.outside("bk"));
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      GameFiles mixed = finished;
      mixed.at(name) = backup.at(name);
      writeGameDirectory(workspace.gameDirectory(), mixed);
      // The answers of a whole run: the confirmation, answers for questions that must not come, a key.
      const ProgramRun again = runProgram(program, workspace, workspace.options(program.answers));
      EXPECT_EQ(again.exit, ChildExit::exited(0)) << again.screen << again.errors;
      EXPECT_EQ(again.screen.find("Option "), std::string::npos) << "a question was asked\n" << again.screen;
      EXPECT_EQ(differences(finished, workspace.files()), "");
      ++mixes;
    }
  }
  std::cout << program.name << ": " << mixes << " games with one file put back from the backup: every one "
            << "converted, QUORVEX.CFG and QUORVEX.VER as they were\n";
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, StampedMixTest, testing::Values(&theConverter(), &theUpgrader()),
                         [](const auto& info) { return info.param->name; });

}  // namespace
}  // namespace quorvex::reliability
