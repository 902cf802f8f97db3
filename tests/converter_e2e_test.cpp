// The built converter run in a real game directory: with an answers file piped in, as a scripted run
// would do it, and once on a pseudo-terminal (on POSIX), pressing keys as an operator would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/game_directory.h"
#include "testsupport/piped_run.h"
#include "testsupport/prompt_figures.h"

using namespace quorvex::testsupport;

namespace quorvex::test {
namespace {

const std::string kConverter = CONVERTER_PATH;
constexpr std::size_t kOld = 1313, kNew = 1355;

const char* const kFirstCodes[] = {"AC0NRrUKYbFeE%D", "T4XyVt%uTKVeQ$S", "fJ1Sy8g2$BJJgBm"};

// The 0.18 record a 0.17 record of zeros becomes, with its code and what an earlier text left.
Bytes convertedZeroPlayer(const char* code, const std::string& text30Bytes = "") {
  Bytes record(kNew, 0);
  std::copy(text30Bytes.begin(), text30Bytes.end(), record.begin());
  record[1300] = 5;
  record[1305] = 200;
  record[1310] = 10;
  record[1329] = 1;
  record[1330] = 15;
  std::copy(code, code + 15, record.begin() + 1331);
  record[1353] = 5;
  return record;
}

Bytes join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One answer a line for every question of the configuration update, and what each puts in the file.
struct Answer {
  int option;
  std::vector<std::string> lines;  // what the operator types, retries included
  std::string value;               // what the new file holds on the option's line
};

const std::string kFiftyCharacters = "Abcdefghij Klmnopqrst Uvwxyzabcd Efghijklmn Opqrst";

const std::vector<Answer> kAnswers = {
    {12, {"Harbour Gate"}, "Harbour Gate"},
    {53, {"4"}, "4"},
    {132, {"1000"}, "1,000"},
    {149, {""}, "YES"},
    {150, {"x", "7"}, "7"},
    {151, {"n"}, "NO"},
    {152, {"1"}, "1"},
    {153, {"Y"}, "YES"},
    {154, {""}, "YES"},
    {155, {"n"}, "NO"},
    {156, {"y"}, "YES"},
    {157, {""}, "YES"},
    {158, {"N"}, "NO"},
    {159, {""}, "2"},
    {160, {}, "gold"},
    {161, {}, "coin"},
    {162, {}, "coins"},
    {163, {"12"}, "12"},
    {164, {"n"}, "NO"},
    {165, {""}, "Sly"},
    {166, {"5000"}, "5,000"},
    {167, {kFiftyCharacters}, kFiftyCharacters.substr(0, 40)},
    {168, {"Bobby"}, "Bobby"},
    {169, {""}, "Jakobinus"},
    {170, {""}, "Lydia"},
    {171, {"  Ted  "}, "  Ted  "},
    {172, {""}, "Hazzan"},
    {173, {"0"}, "0"},
    {174, {"300"}, "300"},
    {175, {"25"}, "25"},
    {176, {" 3 "}, "3"},  // blanks around a number are not part of it
    {177, {""}, "YES"},
    {178, {"15"}, "15"},
    {179, {""}, "Rand the Human"},
    {180, {"Ordlof the Second"}, "Ordlof the Second"},
    {181, {"128"}, "128"},
    {182, {"y"}, "YES"},
    {183, {"6", "5"}, "5"},
    {184, {"1"}, "1"},
    {185, {"0"}, "0"},
    {186, {""}, "YES"},
    {187, {"pink"}, "pink"},
    {188, {""}, "YES"},
    {189, {""}, "10"},  // the default that the prompt names
    {190, {""}, "NO"},
    {191, {"60000"}, "60,000"},
    {192, {""}, "NO"},
    {193, {"5"}, "5"},
};

std::string answersFile() {
  std::string input = "Y\n";
  for (const Answer& answer : kAnswers) {
    for (const std::string& line : answer.lines) input += line + "\n";
  }
  return input + "\n";  // the final key
}

// The 0.18 configuration from an old file of `count` numbered lines, laid out by hand: each new
// option N on line N, the old lines around them.
std::vector<std::string> expectedConfig(int count) {
  std::vector<std::string> old = numberedLines(count);
  auto value = [](int option) {
    for (const Answer& answer : kAnswers) {
      if (answer.option == option) return answer.value;
    }
    return std::string("?");
  };
  std::vector<std::string> lines(old.begin(), old.begin() + 11);
  lines.push_back(value(12));
  lines.insert(lines.end(), old.begin() + 12, old.begin() + 52);
  lines.push_back(value(53));
  lines.insert(lines.end(), old.begin() + 53, old.begin() + 131);
  lines.push_back(value(132));
  lines.insert(lines.end(), old.begin() + 131, old.begin() + 147);
  for (int option = 149; option <= 193; ++option) lines.push_back(value(option));
  lines.insert(lines.end(), old.begin() + 147, old.end());
  return lines;
}

// A 0.17 game: two players (the first with a text the second's shorter one leaves a tail of), one
// non-player character, an empty King file, one mail, stale files, and its configuration.
void makeGame(const GameDirectory& game) {
  Bytes users(2 * kOld, 0);
  std::string abc = "\x08" "ABCDEFGH", xy = "\x02" "XY";
  std::copy(abc.begin(), abc.end(), users.begin());
  std::copy(xy.begin(), xy.end(), users.begin() + kOld);
  game.write("DATA/USERS.DAT", users);
  game.write("DATA/NPCS.DAT", Bytes(kOld, 0));
  game.write("DATA/KING.DAT", Bytes());
  game.write("DATA/MAIL.DAT", Bytes(1436, 0));
  game.write("NODE/ONLINERS.DAT", "nodes");
  game.write("DATA/QXINTRO1.ANS", "intro");
  game.write("QUORVEX.CFG", configText(numberedLines(150)));
}

void expectConvertedGame(const GameDirectory& game) {
  EXPECT_EQ(game.read("DATA/USERS.DAT"),
            join({convertedZeroPlayer(kFirstCodes[0], "\x08" "ABCDEFGH"),
                  convertedZeroPlayer(kFirstCodes[1], std::string("\x02" "XYCDEFGH"))}));
  // The non-player character's record is built in the same buffer, so it keeps the tail too.
  EXPECT_EQ(game.read("DATA/NPCS.DAT"), convertedZeroPlayer(kFirstCodes[2], std::string("\0XYCDEFGH", 9)));
  Bytes king(267, 0);
  king[47] = 5;
  king[50] = 1;
  EXPECT_EQ(game.read("DATA/KING.DAT"), king);
  Bytes mail(1590, 0);
  std::string date = "\x08" + todayText();
  std::copy(date.begin(), date.end(), mail.begin() + 32);
  EXPECT_EQ(game.read("DATA/MAIL.DAT"), mail);
  EXPECT_FALSE(game.exists("NODE/ONLINERS.DAT"));
  EXPECT_FALSE(game.exists("DATA/QXINTRO1.ANS"));
  EXPECT_FALSE(game.exists("DATA/USERS.TMP"));
  EXPECT_FALSE(game.exists("TEMP.CFG"));
  std::string config = configText(expectedConfig(150));
  EXPECT_EQ(game.read("QUORVEX.CFG"), Bytes(config.begin(), config.end()));
}

TEST(ConverterProgram, AnAnswersFileConvertsTheWholeGameByteForByte) {
  GameDirectory game;
  makeGame(game);
  PipedRun run = runPiped(kConverter, {}, answersFile(), {.workingDirectory = game.path()});
  ASSERT_EQ(run.status, ExitStatus::exited(0)) << run.output;
  expectConvertedGame(game);
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "an escape sequence in piped output";
  EXPECT_EQ(run.errors, "");
  // Lines read are echoed as typed, so the output reads like the screen.
  for (const char* shown : {"Go ahead with Conversion ? (Y/[N]) Yes\n",
                            "the file NODE\\ONLINERS.DAT has been deleted...\n",
                            "Converting DATA\\USERS.DAT to 0.18 format... DONE.\n",
                            "Converting DATA\\KING.DAT to 0.18 format...File-Alert! Unable to READ : DATA\\KING.DAT\n",
                            "DATA\\RQUESTS.DAT not found. Skipped.\n", "Name of Challenges place [Default is Anchor road]\n"
                            ":Harbour Gate\n",
                            "Max # of Wrestling Matches a player may go / day (1-15, default is 5)\n:x\nTry again (1..15)\n:7\n",
                            "Updating QUORVEX.CFG to 0.18 format... DONE.\n", "DONE!\n", "*Press a key*\n"}) {
    EXPECT_NE(run.output.find(shown), std::string::npos) << shown;
  }
}

// An operator who presses Enter at every question of an answers file: each number and name option
// holds the default that its prompt names on the screen, and no question is asked twice.
TEST(ConverterProgram, EnterAtEveryQuestionGivesEachTheDefaultItsPromptNames) {
  GameDirectory game;
  makeGame(game);
  std::string input = "Y\n";
  for (const Answer& answer : kAnswers) input += answer.lines.empty() ? "" : "\n";
  PipedRun run = runPiped(kConverter, {}, input + "\n", {.workingDirectory = game.path()});
  ASSERT_EQ(run.status, ExitStatus::exited(0)) << run.output;
  EXPECT_EQ(run.output.find("Try again"), std::string::npos) << run.output;
  const std::map<int, std::string> named = defaultsNamedOnScreen(run.output);
  // 18 number questions and 11 names (the colour among them).
  EXPECT_EQ(named.size(), 29u);
  EXPECT_EQ(named.at(166), "18");
  EXPECT_EQ(named.at(53), "2");
  const std::vector<std::string> lines = configLines(game.read("QUORVEX.CFG").value_or(Bytes{}));
  ASSERT_EQ(lines.size(), 196u);
  for (const auto& [option, value] : named) EXPECT_EQ(lines.at(option - 1), value) << "option " << option;
}

TEST(ConverterProgram, DecliningLeavesEveryFileAsItWas) {
  GameDirectory game;
  makeGame(game);
  auto users = game.read("DATA/USERS.DAT");
  auto config = game.read("QUORVEX.CFG");
  PipedRun run = runPiped(kConverter, {}, "\n", {.workingDirectory = game.path()});
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  EXPECT_TRUE(run.output.ends_with("Go ahead with Conversion ? (Y/[N]) No\n\n\nAborted.\n")) << run.output;
  EXPECT_EQ(game.read("DATA/USERS.DAT"), users);
  EXPECT_EQ(game.read("QUORVEX.CFG"), config);
  EXPECT_TRUE(game.exists("NODE/ONLINERS.DAT"));
}

// Every file below a directory, by its path there, for a comparison byte for byte.
std::map<std::string, Bytes> filesBelow(const std::string& root) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[std::filesystem::relative(entry.path(), root).generic_string()] =
        Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// The answers of kAnswers by option number, as an operator would write them: what each question
// was finally answered with, a name cut to what the question takes.
std::string answersByOption(const std::string& lineEnd) {
  std::string text = "# the answers of the test game" + lineEnd + lineEnd;
  for (const Answer& answer : kAnswers) {
    if (answer.lines.empty()) continue;
    const std::string& line = answer.option == 167 ? answer.value : answer.lines.back();
    text += std::to_string(answer.option) + "=" + line + lineEnd;
  }
  return text;
}

// The same answers by option number, LF or CR LF, give the game byte for byte that typing them
// gives; the questions and their answers stand on the screen as a piped run shows them.
TEST(ConverterProgram, AnAnswersFileByOptionGivesWhatTheTypedAnswersGive) {
  for (const char* lineEnd : {"\n", "\r\n"}) {
    GameDirectory game, elsewhere;
    makeGame(game);
    elsewhere.write("answers.txt", answersByOption(lineEnd));
    const std::string file = elsewhere.path() + "/answers.txt";
    PipedRun run = runPiped(kConverter, {"--answers=" + file}, "Y\n\n", {.workingDirectory = game.path()});
    ASSERT_EQ(run.status, ExitStatus::exited(0)) << run.output;
    expectConvertedGame(game);
    EXPECT_NE(run.output.find("Max # of Wrestling Matches a player may go / day (1-15, default is 5)\n:7\n"
                              "Option 151.\nAllow the King to close shops ? ([Y]/N) No\n"),
              std::string::npos)
        << run.output;
  }
}

// Answers files the run must refuse: it says which line and why, before its confirmation, and every
// file stays as it was. An empty file asks every question; with --defaults, none.
TEST(ConverterProgram, AWrongAnswersFileStopsTheRunBeforeAnythingChanges) {
  const std::pair<std::string, std::string> wrongs[] = {
      {"150=16\n", "answers.txt, line 1: option 150 takes a number from 1 to 15, not 16.\n"},
      {"#\r\n12=" + std::string(41, 'A') + "\r\n",
       "answers.txt, line 2: option 12 takes a name of up to 40 characters, and this one has 41.\n"},
      {"149=yes\n", "answers.txt, line 1: option 149 takes Y or N, not \"yes\".\n"},
      {"160=silver\n", "answers.txt, line 1: option 160 is no question of this program.\n"},
      {"150=5\n150=6\n", "answers.txt, line 2: option 150 was given on line 1 already.\n"},
      {"12=\x1b]0;owned\x07\n", "answers.txt, line 1: option 12: the value holds a control character.\n"},
  };
  for (const auto& [text, said] : wrongs) {
    GameDirectory game;
    makeGame(game);
    game.write("answers.txt", text);
    const auto before = filesBelow(game.path());
    PipedRun run = runPiped(kConverter, {"--answers=answers.txt"}, "Y\n\n", {.workingDirectory = game.path()});
    EXPECT_EQ(run.status, ExitStatus::exited(1)) << text;
    EXPECT_NE(run.output.find(said + "\nNothing was changed.\n*Press a key*\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "a byte of the file reached the screen";
    EXPECT_EQ(filesBelow(game.path()), before) << text;
  }
  for (const bool defaults : {false, true}) {
    GameDirectory game, typed;
    makeGame(game);
    makeGame(typed);
    game.write("empty.txt", "");
    std::string enter = "Y\n";
    for (const Answer& answer : kAnswers) enter += answer.lines.empty() ? "" : "\n";
    ASSERT_EQ(runPiped(kConverter, {}, enter + "\n", {.workingDirectory = typed.path()}).status, ExitStatus::exited(0));
    std::vector<std::string> arguments = {"--answers=empty.txt"};
    if (defaults) arguments.push_back("--defaults");
    PipedRun run = runPiped(kConverter, arguments, defaults ? "Y\n\n" : enter + "\n", {.workingDirectory = game.path()});
    EXPECT_EQ(run.status, ExitStatus::exited(0)) << run.output;
    EXPECT_EQ(game.read("QUORVEX.CFG"), typed.read("QUORVEX.CFG")) << (defaults ? "--defaults" : "asked");
  }
}

// The answers a typed run took, kept by --save-answers, make the same game of a fresh copy; the kept
// file is private to the user who ran the program, and never written over one that holds anything.
TEST(ConverterProgram, TheSavedAnswersMakeTheSameGameOfAFreshCopy) {
  GameDirectory first, second, kept;
  makeGame(first);
  makeGame(second);
  const std::string saved = kept.path() + "/saved.txt";
  PipedRun typed = runPiped(kConverter, {"--save-answers=" + saved}, answersFile(), {.workingDirectory = first.path()});
  ASSERT_EQ(typed.status, ExitStatus::exited(0)) << typed.output;
  EXPECT_NE(typed.output.find("The answers of this run are in " + saved + ".\n"), std::string::npos);
  ASSERT_TRUE(kept.exists("saved.txt"));
  EXPECT_FALSE(kept.exists("QXANSWER.TMP"));
#ifndef _WIN32
  EXPECT_EQ(std::filesystem::status(saved).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
  PipedRun given = runPiped(kConverter, {"--answers=" + saved}, "Y\n\n", {.workingDirectory = second.path()});
  ASSERT_EQ(given.status, ExitStatus::exited(0)) << given.output;
  EXPECT_EQ(filesBelow(second.path()), filesBelow(first.path()));

  const auto keptBefore = kept.read("saved.txt");
  GameDirectory third;
  makeGame(third);
  const auto before = filesBelow(third.path());
  PipedRun refused = runPiped(kConverter, {"--save-answers=" + saved}, answersFile(), {.workingDirectory = third.path()});
  EXPECT_EQ(refused.status, ExitStatus::exited(1));
  EXPECT_NE(refused.output.find(saved + " is not empty: the answers need a file of their own, new or empty.\n"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(filesBelow(third.path()), before);
  EXPECT_EQ(kept.read("saved.txt"), keptBefore);
}

// A piped answers file with a blank before an answer to a Y/N question: the run stops there with
// every file as it was, where it used to pass the line over and take every later answer from the
// line after its own.
TEST(ConverterProgram, APipedBlankLedAnswerAtAYesNoQuestionStopsTheRun) {
  GameDirectory game;
  makeGame(game);
  std::string input = "Y\n";
  for (const Answer& answer : kAnswers) {
    for (const std::string& line : answer.lines) input += (answer.option == 155 ? " " : "") + line + "\n";
  }
  const auto before = filesBelow(game.path());
  PipedRun run = runPiped(kConverter, {}, input, {.workingDirectory = game.path()});
  EXPECT_EQ(run.status, ExitStatus::exited(1));
  EXPECT_NE(run.output.find("Allow players to visit the Whore house ? ([Y]/N)\n"
                            "Line 12 of the answers gives neither Y nor N for option 155.\n\n"
                            "Nothing was changed.\n*Press a key*\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(filesBelow(game.path()), before);
}

TEST(ConverterProgram, EndOfAnswersDuringTheQuestionsStopsBeforeTheConfigurationIsTouched) {
  GameDirectory game;
  makeGame(game);
  auto config = game.read("QUORVEX.CFG");
  PipedRun run = runPiped(kConverter, {}, "Y\nHarbour Gate\n", {.workingDirectory = game.path()});
  EXPECT_EQ(run.status, ExitStatus::exited(100));
  EXPECT_TRUE(run.output.ends_with("\nRuntime error 100 at read of console input.\n")) << run.output;
  EXPECT_EQ(game.read("QUORVEX.CFG"), config);
  EXPECT_FALSE(game.exists("TEMP.CFG"));
}

// A file the run could not replace stops it before the first change, whichever file it is.
TEST(ConverterProgram, AReadOnlyDataFileStopsTheRunBeforeAnythingChanges) {
  for (const char* name : {"DATA/WANTED.DAT", "DATA/USERS.DAT"}) {
    SCOPED_TRACE(name);
    GameDirectory game;
    makeGame(game);
    game.write("DATA/WANTED.DAT", Bytes(2 * 79, 7));
    std::map<std::string, std::optional<Bytes>> before;
    for (const char* file : {"DATA/USERS.DAT", "DATA/NPCS.DAT", "DATA/KING.DAT", "DATA/MAIL.DAT", "DATA/WANTED.DAT",
                             "NODE/ONLINERS.DAT", "DATA/QXINTRO1.ANS", "QUORVEX.CFG"}) {
      before[file] = game.read(file);
    }
    game.makeReadOnly(name);
    PipedRun run = runPiped(kConverter, {}, answersFile(), {.workingDirectory = game.path()});
    EXPECT_EQ(run.status, ExitStatus::exited(1));
    std::string shown = name;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    // The command that mends it is the host's own.
#ifdef _WIN32
    const std::string mend = "attrib -r " + shown;
#else
    const std::string mend = std::string("chmod u+w ") + name;
#endif
    EXPECT_TRUE(run.output.ends_with("Go ahead with Conversion ? (Y/[N]) Yes\n\n\n" + shown +
                                     " cannot be replaced: it is read-only.\n"
                                     "In the game's directory, this mends it: " + mend + "\n\n"
                                     "Nothing was changed.\n*Press a key*\n"))
        << run.output;
    for (const auto& [file, bytes] : before) EXPECT_EQ(game.read(file), bytes) << file;
    EXPECT_FALSE(game.exists("DATA/USERS.TMP"));
    EXPECT_FALSE(game.exists("TEMP.CFG"));
  }
}

#ifndef _WIN32
// The probe link a run stopped at once (kill -9) left in an empty backup directory, another name of
// a game file the run keeps, is taken away: the check says so and the run keeps its backup there.
// A file of that name that is no such name (a file of its own, a symbolic link to a game file)
// stays, and the refusal names it.
TEST(ConverterProgram, AProbeLinkThatAStoppedRunLeftInTheBackupDirectoryIsTakenAwayAndNoOtherFile) {
  namespace fs = std::filesystem;
  {
    GameDirectory game, backup;
    makeGame(game);
    const fs::path probe = fs::path(backup.path()) / "QXPROBE.LN~";
    fs::create_hard_link(fs::path(game.path()) / "DATA" / "USERS.DAT", probe);
    PipedRun check = runPiped(kConverter, {"--check", "--backup=" + backup.path()}, "", {.workingDirectory = game.path()});
    EXPECT_EQ(check.status, ExitStatus::exited(0)) << check.output;
    EXPECT_NE(check.output.find(probe.string() + " is a second name of DATA\\USERS.DAT that an earlier run left:\n"
                                "it is taken away.\n" + backup.path() + " is empty: the backup goes there.\n"),
              std::string::npos)
        << check.output;
    if (!fs::exists(probe)) fs::create_hard_link(fs::path(game.path()) / "DATA" / "USERS.DAT", probe);
    const auto users = game.read("DATA/USERS.DAT");
    PipedRun run = runPiped(kConverter, {"--backup=" + backup.path()}, answersFile(), {.workingDirectory = game.path()});
    ASSERT_EQ(run.status, ExitStatus::exited(0)) << run.output;
    EXPECT_FALSE(fs::exists(probe));
    EXPECT_EQ(backup.read("DATA/USERS.DAT"), users);
    EXPECT_TRUE(backup.exists("QXBACKUP.TXT"));
    expectConvertedGame(game);
  }
  const struct {
    const char* what;
    void (*make)(const fs::path& game, const fs::path& probe);
  } foreign[] = {
      {"a file of its own", [](const fs::path&, const fs::path& probe) { std::ofstream(probe) << "mine"; }},
      {"a symbolic link to a game file",
       [](const fs::path& game, const fs::path& probe) { fs::create_symlink(game / "DATA" / "USERS.DAT", probe); }},
  };
  for (const auto& each : foreign) {
    SCOPED_TRACE(each.what);
    GameDirectory game, backup;
    makeGame(game);
    const fs::path probe = fs::path(backup.path()) / "QXPROBE.LN~";
    each.make(game.path(), probe);
    const auto before = filesBelow(game.path());
    const auto backupBefore = filesBelow(backup.path());
    PipedRun run = runPiped(kConverter, {"--backup=" + backup.path()}, answersFile(), {.workingDirectory = game.path()});
    EXPECT_EQ(run.status, ExitStatus::exited(1));
    EXPECT_NE(run.output.find(backup.path() + " is not empty: the backup needs a directory of its own, new or empty.\n"
                              "It holds " + probe.string() + ", which is no second name of a file the run keeps.\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::is_symlink(probe) || fs::is_regular_file(probe));
    EXPECT_EQ(filesBelow(backup.path()), backupBefore);
    EXPECT_EQ(filesBelow(game.path()), before);
  }
}

// Answers a whole run on the terminal as an operator would: keys for the yes/no questions, typed
// lines for the rest, and a key at the end.
void answerOnTheTerminal(PtySession& run) {
  ASSERT_TRUE(run.waitForOutput("Go ahead with Conversion ? (Y/[N])"));
  run.sendKey("\x1b[B");  // an arrow key does nothing
  run.sendKey("y");
  ASSERT_TRUE(run.waitForOutput("New/Changed Editor Option(s) for this Version"));
  const std::vector<int> yesNo = {149, 151, 153, 154, 155, 156, 157, 158, 159, 164, 177, 182, 186, 188, 190, 192};
  for (const Answer& answer : kAnswers) {
    if (answer.lines.empty()) continue;
    ASSERT_TRUE(run.waitForOutput("Option " + std::to_string(answer.option) + ".")) << answer.option;
    bool key = std::find(yesNo.begin(), yesNo.end(), answer.option) != yesNo.end();
    for (const std::string& line : answer.lines) {
      if (key) {
        run.sendKey(line.empty() ? "\r" : line);
      } else {
        run.sendLine(line);
      }
    }
  }
  ASSERT_TRUE(run.waitForOutput("*Press a key*"));
  run.sendKey(" ");
}

// The operator at the keyboard: keys for the yes/no questions, typed lines for the rest.
TEST(ConverterProgram, OnATerminalAsAnOperatorWouldRunIt) {
  GameDirectory game;
  makeGame(game);
  PtySession run(kConverter, {}, {.workingDirectory = game.path()});
  ASSERT_NO_FATAL_FAILURE(answerOnTheTerminal(run));
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.output();
  expectConvertedGame(game);
  const std::string& screen = run.output();
  EXPECT_NE(screen.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[93mDONE!"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[32m No\r\n"), std::string::npos);  // the yes/no answers in Green
  EXPECT_TRUE(screen.ends_with("*Press a key*\r\n\x1b[39m")) << screen.substr(screen.size() - 40);
}

// With --answers and --defaults on the terminal: the confirmation is the one key the operator
// presses; the questions stand on the screen in their colours with the file's answers, the
// keyboard's other keys still do nothing, and the saved answers are the file's and the defaults.
TEST(ConverterProgram, OnATerminalTheAnswersFileAnswersEveryQuestion) {
  GameDirectory game, kept;
  makeGame(game);
  kept.write("answers.txt", answersByOption("\n"));
  PtySession run(kConverter,
                 {"--answers=" + kept.path() + "/answers.txt", "--defaults", "--save-answers=" + kept.path() + "/saved.txt"},
                 {.workingDirectory = game.path()});
  ASSERT_TRUE(run.waitForOutput("Go ahead with Conversion ? (Y/[N])"));
  run.sendKey("x");  // does nothing at the keyboard
  run.sendKey("y");
  ASSERT_TRUE(run.waitForOutput("*Press a key*"));
  run.sendKey(" ");
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.output();
  expectConvertedGame(game);
  const std::string& screen = run.output();
  for (const char* shown : {"\x1b[37mOption 12.\r\n\x1b[32mName of Challenges place [Default is Anchor road]\r\n"
                            ":Harbour Gate\r\n",
                            "\x1b[37mOption 155.\r\nAllow players to visit the Whore house ? ([Y]/N)\x1b[32m No\r\n",
                            "\x1b[32mThe answers of this run are in \x1b[96m"}) {
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
  }
  const std::optional<Bytes> saved = kept.read("saved.txt");
  ASSERT_TRUE(saved);
  EXPECT_NE(std::string(saved->begin(), saved->end()).find("\n155=N\n"), std::string::npos);
}

// A name for the saved answers that is a symbolic link, even to an empty file: refused before
// anything changes, and the file it leads to left alone.
TEST(ConverterProgram, TheSavedAnswersNeverGoThroughALink) {
  GameDirectory game, kept;
  makeGame(game);
  kept.write("target.txt", "");
  std::filesystem::create_symlink(kept.path() + "/target.txt", kept.path() + "/saved.txt");
  const auto before = filesBelow(game.path());
  PipedRun run = runPiped(kConverter, {"--save-answers=" + kept.path() + "/saved.txt"}, answersFile(),
                          {.workingDirectory = game.path()});
  EXPECT_EQ(run.status, ExitStatus::exited(1));
  EXPECT_NE(run.output.find("/saved.txt is a symbolic link: the answers need a file of their own, new or empty.\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(filesBelow(game.path()), before);
  EXPECT_EQ(kept.read("target.txt"), Bytes{});
}

// With --backup on the terminal: the line of the backup's making and the two end lines in their
// colours; then --restore there, its list, its question answered by a key, and the game as before.
TEST(ConverterProgram, OnATerminalABackupIsKeptAndPutBack) {
  GameDirectory game;
  makeGame(game);
  const char* const files[] = {"DATA/USERS.DAT",    "DATA/NPCS.DAT",     "DATA/KING.DAT", "DATA/MAIL.DAT",
                               "NODE/ONLINERS.DAT", "DATA/QXINTRO1.ANS", "QUORVEX.CFG"};
  std::map<std::string, std::optional<Bytes>> before;
  for (const char* file : files) before[file] = game.read(file);
  {
    PtySession run(kConverter, {"--backup=BAK"}, {.workingDirectory = game.path()});
    ASSERT_NO_FATAL_FAILURE(answerOnTheTerminal(run));
    ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0)) << run.output();
    expectConvertedGame(game);
    const std::string& screen = run.output();
    for (const char* shown : {"\x1b[32mKeeping the old files in \x1b[96mBAK\x1b[32m...\x1b[97m DONE.\r\n",
                              "\x1b[32mThe game as it was before the run is in \x1b[96mBAK\x1b[32m.\r\n"
                              "To put it back, run this in the game directory:\r\n\x1b[96m",
                              " --restore=BAK\r\n\r\n"}) {
      EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen.substr(screen.size() - 400);
    }
  }
  PtySession restore(kConverter, {"--restore=BAK"}, {.workingDirectory = game.path()});
  ASSERT_TRUE(restore.waitForOutput("Put the backup back ? (Y/[N])"));
  restore.sendKey("y");
  ASSERT_TRUE(restore.waitForOutput("*Press a key*"));
  restore.sendKey(" ");
  ASSERT_EQ(restore.waitForExit(), ExitStatus::exited(0)) << restore.output();
  const std::string& screen = restore.output();
  for (const char* shown : {"\x1b[92mThis program will put back the following files from \x1b[96mBAK\x1b[92m :\r\n",
                            "\x1b[96m DATA\\USERS.DAT\r\n",
                            "\x1b[91mWhatever the game wrote to these files since the backup was made is lost.\r\n",
                            "\x1b[93mDONE!\x1b[32m The game is back as it was before the run that made the backup in "
                            "\x1b[96mBAK\x1b[32m.\r\n"}) {
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
  }
  for (const char* file : files) {
    EXPECT_EQ(game.read(file), before.at(file)) << file;
    EXPECT_EQ(game.read(std::string("BAK/") + file), before.at(file)) << file << " in the backup";
  }
  EXPECT_FALSE(game.exists("DATA/USERS.DA$"));
}
#endif

}  // namespace
}  // namespace quorvex::test
