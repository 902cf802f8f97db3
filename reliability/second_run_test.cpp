// A program run a second time over the game it has converted, as an operator unsure whether the
// first run went through may start it: it touches no file at all (an empty one included, which is
// of every version), passes over every file with its skip line, and ends as a clean run. The game has
// one version: with its data files new, QUORVEX.CFG is taken as converted with them.
// The same after the game has been played since: every record changed as play changes it, and the
// node list that the game makes while it runs, which the converter must then leave alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/game_files.h"
#include "reliability/data_files_under_test.h"
#include "reliability/whole_run.h"

namespace quorvex::reliability {
namespace {

const std::string kSuccessVerdict =
    "\n\n***************************************************\nDONE!\n"
    "You should view the file README!, before doing anything else.\n\n\n"
    "If you plan to allow the NPCs to marry and have kids then you\n"
    "should reset the NPC data file through the editor.exe program.\n"
    "You should do this because otherwise there will be a shortage of female\n"
    "NPC's (Unless you create the females manually).\n\n\n*Press a key*\n";

const std::string kConfirmed = "(Y/[N]) Yes\n\n\n";

bool isConverter(const ProgramUnderTest& program) { return &program == &theConverter(); }

// The lines a run shows for the files of a finished game: a file with records passed over, an empty
// one too (it is of every version, and nothing is left to convert), a missing one reported; then
// QUORVEX.CFG.
std::string lineOf(const GameFiles& game, std::string_view name, std::string_view version) {
  auto file = game.find(std::string(name));
  if (file == game.end()) return std::string(name) + " not found. Skipped.\n";
  return std::string(name) + " is already in " + std::string(version) + " format. Skipped.\n";
}

std::string linesOfSecondRun(const ProgramUnderTest& program, const GameFiles& game) {
  const std::string_view version = isConverter(program) ? "0.18" : "0.20";
  std::string lines;
  for (const DataFileUnderTest& kind : dataFilesUnderTest()) {
    if (kind.program == &program) lines += lineOf(game, kind.file.data, version);
  }
  if (!isConverter(program)) {
    // The upgrader also names the other data files that are missing.
    for (const DataFileNames& file : kSectionFiles) {
      if (game.count(std::string(file.data)) == 0) lines += std::string(file.data) + " not found. Skipped.\n";
    }
  }
  lines += lineOf(game, kConfigFile, version);
  // The converter names the program that takes such a game on.
  if (isConverter(program)) lines += "The game is 0.18 or 0.19 already: quorvex-upgrader takes a 0.19 game to 0.20.\n";
  return lines;
}

struct SecondRunCase {
  const ProgramUnderTest* program;
  GameShape shape;
  bool played;  // the game has been played between the runs
};

void PrintTo(const SecondRunCase& c, std::ostream* out) {
  *out << c.program->name << " on a " << shapeName(c.shape) << " installation" << (c.played ? ", played since" : "");
}

std::string secondRunCaseName(const testing::TestParamInfo<SecondRunCase>& info) {
  return info.param.program->name + "_" + shapeName(info.param.shape) + (info.param.played ? "_played" : "");
}

std::vector<SecondRunCase> secondRunCases() {
  std::vector<SecondRunCase> cases;
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    for (GameShape shape : {GameShape::Complete, GameShape::Ragged, GameShape::Sparse}) {
      for (bool played : {false, true}) cases.push_back({program, shape, played});
    }
  }
  return cases;
}

class SecondRunTest : public testing::TestWithParam<SecondRunCase> {};

TEST_P(SecondRunTest, TouchesNoFileAndPassesOverEveryFile) {
  const ProgramUnderTest& program = *GetParam().program;
  const RunOutcome first = runWholeProgram(program, smallGame(program, GetParam().shape));
  ASSERT_EQ(first.status, 0) << first.text;
  GameFiles finished = first.files;
  if (GetParam().played) {
    finished = playedSince(program, finished, 99);
    for (const DataFileUnderTest& kind : dataFilesUnderTest()) {
      auto file = finished.find(std::string(kind.file.data));
      if (kind.program != &program || file == finished.end() || file->second.empty()) continue;
      EXPECT_TRUE(file->second != first.files.at(file->first)) << file->first << " was not played";
    }
    finished[std::string(kOnlinersFile)] = testsupport::bytesOf("1 Harbour square\r\n2 -\r\n");
  }

  const RunOutcome second = runWholeProgram(program, finished);
  for (const TracedOperation& op : second.operations) {
    EXPECT_TRUE(op.op != DiskOp::Create && op.op != DiskOp::Write && op.op != DiskOp::Erase &&
                op.op != DiskOp::Rename && !(op.op == DiskOp::Open && op.mode == OpenMode::ReadWrite))
        << diskOpName(op.op) << " " << op.file;
  }
  EXPECT_EQ(differences(finished, second.files), "");
  EXPECT_EQ(differences(finished, second.durable), "");
  EXPECT_EQ(second.status, 0);
  const std::string head = first.text.substr(0, first.text.find(kConfirmed) + kConfirmed.size());
  EXPECT_EQ(textDifference(head + linesOfSecondRun(program, finished) + kSuccessVerdict, second.text), "");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, SecondRunTest, testing::ValuesIn(secondRunCases()), secondRunCaseName);

// The lines of a QUORVEX.CFG without their line ends, and back.
std::vector<std::string> configLines(const Bytes& config) {
  std::vector<std::string> lines;
  std::string text(config.begin(), config.end());
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

Bytes configBytes(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return testsupport::bytesOf(text);
}

// A sysop edits the converted QUORVEX.CFG as the game allows, and the game writes its node list;
// the converter run again over it adds no line and deletes no file: its data files are all 0.18, so
// the configuration is taken as converted with them, whatever its lines now read.
TEST(EditedConfigurationTest, TheConverterRunAgainAddsNoLineAndDeletesNoLiveFile) {
  const ProgramUnderTest& program = theConverter();
  const RunOutcome first = runWholeProgram(program, smallGame(program));
  ASSERT_EQ(first.status, 0) << first.text;
  const std::vector<std::string> converted = configLines(first.files.at(std::string(kConfigFile)));
  ASSERT_GE(converted.size(), 162u);
  struct Edit {
    const char* what;
    std::vector<std::string> (*edit)(std::vector<std::string>);
  };
  const Edit edits[] = {
      {"the currency renamed",
       [](std::vector<std::string> lines) {
         lines[159] = "silver";
         lines[160] = "mark";
         lines[161] = "marks";
         return lines;
       }},
      {"a blank behind a word", [](std::vector<std::string> lines) {
         lines[160] += " ";
         return lines;
       }},
      {"an earlier line deleted", [](std::vector<std::string> lines) {
         lines.erase(lines.begin() + 20);
         return lines;
       }},
      {"a line appended", [](std::vector<std::string> lines) {
         lines.push_back("; my own note");
         return lines;
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    GameFiles edited = first.files;
    edited[std::string(kConfigFile)] = configBytes(edit.edit(converted));
    edited[std::string(kOnlinersFile)] = testsupport::bytesOf("1 Harbour square\r\n");
    const RunOutcome again = runWholeProgram(program, edited);
    EXPECT_EQ(again.status, 0) << again.text;
    EXPECT_EQ(differences(edited, again.files), "");
    EXPECT_NE(again.text.find("QUORVEX.CFG is already in 0.18 format. Skipped.\n"), std::string::npos) << again.text;
    EXPECT_EQ(again.text.find("Option "), std::string::npos) << "a question was asked";
  }
}

}  // namespace
}  // namespace quorvex::reliability
