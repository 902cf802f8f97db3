// Runs of the built programs that stop before their changes are put in place: answers that end at each
// question in turn, and Ctrl-C typed at the terminal, SIGTERM, SIGHUP and SIGQUIT while the run looks
// at the game, converts a data file, waits at a question and copies the configuration. Each such run
// leaves every file of the game byte for byte as it was, the stale files included, and none of its
// temporary files; it ends with the documented status and one line that says what stopped it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "reliability/answer_fifo.h"
#include "reliability/workspace.h"
#include "testsupport/pty_session.h"

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;
using testsupport::ExitStatus;
using testsupport::ProcessOptions;
using testsupport::PtySession;

const std::string kInterruptedLine = "\nInterrupted: nothing was changed.\n";
const std::string kColourReset = "\x1b[39m";

// The screen as text: Unix line ends, and no colour or screen-clearing sequences.
std::string plainScreen(std::string_view raw) {
  const std::string text = testsupport::unixLineEnds(raw);
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
      continue;
    }
    plain += text[i];
  }
  return plain;
}

// The numbers of the "Option N." headers on a screen, in the order shown.
std::vector<int> optionsShown(const std::string& screen) {
  std::vector<int> options;
  const std::string header = "\nOption ";
  for (auto at = screen.find(header); at != std::string::npos; at = screen.find(header, at + 1)) {
    std::size_t end = at + header.size();
    int number = 0;
    while (end < screen.size() && std::isdigit(static_cast<unsigned char>(screen[end]))) {
      number = number * 10 + (screen[end++] - '0');
    }
    if (end > at + header.size() && screen.compare(end, 2, ".\n") == 0) options.push_back(number);
  }
  return options;
}

int lastOptionShown(const std::string& screen) {
  const std::vector<int> options = optionsShown(screen);
  return options.empty() ? 0 : options.back();
}

// The temporary files in a game directory (any data file's DATA\*.TMP, TEMP.CFG, the commit record),
// by name. Only the names are read: the run goes on meanwhile, and may rename or erase any file
// between the listing and a read.
std::set<std::string> temporaryFiles(const Workspace& workspace) {
  std::set<std::string> names;
  const fs::path top = workspace.gameDirectory();
  std::error_code ec;
  for (fs::recursive_directory_iterator entry(top, ec), end; !ec && entry != end; entry.increment(ec)) {
    std::string name = entry->path().lexically_relative(top).generic_string();
    std::string upper = name;
    for (char& c : upper) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : name) c = c == '/' ? '\\' : c;
    if (upper.ends_with(".TMP") || upper == "TEMP.CFG" || upper == "TEMP.VER" || upper.starts_with("QXCOMMIT.")) names.insert(name);
  }
  return names;
}

// ---------------------------------------------------------------------------------------------
// Answers that end: the program's whole answers file cut after each line in turn.

class AnswersEndTest : public testing::TestWithParam<const ProgramUnderTest*> {};

// The cuts run this many at a time: each is a small run, mostly waiting on its disk.
constexpr std::size_t kCutsAtOnce = 8;

// Cut after the confirmation's line, after each answer, up to the last question's: the run ends at the
// question left without an answer (a question asked again after a wrong answer included), names it,
// and changes nothing; together the cuts end once at every question the screen shows.
TEST_P(AnswersEndTest, AtEachQuestionTheLineNamesItAndNothingChanges) {
  const ProgramUnderTest& program = *GetParam();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  const std::vector<std::string>& answers = program.answers;
  std::vector<int> named;
  std::string lastScreen;
  for (std::size_t first = 1; first + 1 < answers.size(); first += kCutsAtOnce) {
    struct Cut {
      std::size_t lines;
      std::unique_ptr<Workspace> workspace;
      std::unique_ptr<ChildProcess> child;
    };
    std::vector<Cut> cuts;
    for (std::size_t lines = first; lines + 1 < answers.size() && lines < first + kCutsAtOnce; ++lines) {
      auto workspace = std::make_unique<Workspace>(game);
      const std::vector<std::string> kept(answers.begin(), answers.begin() + static_cast<std::ptrdiff_t>(lines));
      auto child = std::make_unique<ChildProcess>(workspace->program(program), workspace->options(kept));
      cuts.push_back({lines, std::move(workspace), std::move(child)});
    }
    for (Cut& cut : cuts) {
      SCOPED_TRACE("the answers cut after line " + std::to_string(cut.lines) + " of " +
                   std::to_string(answers.size()));
      const ChildExit exit = cut.child->wait(std::chrono::seconds(120));
      const std::string& screen = cut.child->output();
      const int option = lastOptionShown(screen);
      ASSERT_NE(option, 0) << "no option was asked:\n" << screen;
      if (named.empty() || named.back() != option) named.push_back(option);
      EXPECT_EQ(exit, ChildExit::exited(100));
      const std::string ending = "\nThe answers ended at option " + std::to_string(option) +
                                 ": nothing was changed.\nRuntime error 100 at read of console input.\n";
      EXPECT_TRUE(screen.ends_with(ending)) << screen.substr(screen.size() - std::min<std::size_t>(screen.size(), 300));
      EXPECT_EQ(cut.child->errors(), "");
      EXPECT_EQ(differences(game, cut.workspace->files()), "");
      lastScreen = screen;
    }
  }
  EXPECT_EQ(named, optionsShown(lastScreen)) << "the cuts did not end once at each question in turn";
}

// Cut before the confirmation's answer: the run ends at the confirmation with the read's error line
// alone (no option to name, and the run had not begun), and nothing changes.
TEST_P(AnswersEndTest, AtTheConfirmationTheReadStopsTheRunBeforeItBegins) {
  const ProgramUnderTest& program = *GetParam();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  Workspace workspace(game);
  const ProgramRun run = runProgram(program, workspace, workspace.options({}));
  EXPECT_EQ(run.exit, ChildExit::exited(100));
  EXPECT_TRUE(run.screen.ends_with("Go ahead with Conversion ? (Y/[N])\nRuntime error 100 at read of console input.\n"))
      << run.screen;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(differences(game, workspace.files()), "");
}

std::string programName(const testing::TestParamInfo<const ProgramUnderTest*>& info) { return info.param->name; }

INSTANTIATE_TEST_SUITE_P(BothPrograms, AnswersEndTest, testing::Values(&theConverter(), &theUpgrader()), programName);

// ---------------------------------------------------------------------------------------------
// Signals in each phase of a run before its commit.

enum class Phase {
  Look,        // after the confirmation, before the first line of the run's work
  Pass,        // the player file's temporary file part written
  Questions,   // waiting at an option's prompt, every data file's temporary file written
  ConfigCopy,  // TEMP.CFG part written
};

std::string phaseName(Phase phase) {
  switch (phase) {
    case Phase::Look: return "Look";
    case Phase::Pass: return "Pass";
    case Phase::Questions: return "Questions";
    case Phase::ConfigCopy: return "ConfigCopy";
  }
  return "";
}

struct Interruption {
  const char* name;
  int signal;
  bool typed;  // Ctrl-C typed at the terminal, rather than a signal from outside
};

// An answer typed at the terminal, at the question of its option.
struct TypedAnswer {
  int option;
  std::string text;
  bool key;  // a yes/no question takes a key, the others a line
};

// What a test of a program's stopped runs knows of it from its screens and its documented files.
struct ProgramStops {
  const ProgramUnderTest* program;
  std::string newVersion;
  std::set<std::string> dataTemporaries;  // each converted data file's
  std::vector<TypedAnswer> typedBefore;   // the questions answered before the one the run stops at
  int stoppedAt;
};

const ProgramStops& converterStops() {
  static const ProgramStops stops{&theConverter(),
                                  "0.18",
                                  {"DATA\\USERS.TMP", "DATA\\NPCS.TMP", "DATA\\KING.TMP", "DATA\\MAIL.TMP",
                                   "DATA\\RQUESTS.TMP", "DATA\\DRINKS.TMP", "DATA\\PLMARKET.TMP", "DATA\\WANTED.TMP"},
                                  {{12, "", false}, {53, "2", false}, {132, "", false}, {149, "Y", true}},
                                  150};
  return stops;
}

const ProgramStops& upgraderStops() {
  static const ProgramStops stops{
      &theUpgrader(), "0.20", {"DATA\\USERS.TMP", "DATA\\NPCS.TMP"}, {{195, "5", false}}, 196};
  return stops;
}

struct StopCase {
  const ProgramStops* program;
  Phase phase;
  Interruption interruption;
};

void PrintTo(const StopCase& stop, std::ostream* out) {
  *out << stop.program->program->name << " " << phaseName(stop.phase) << " " << stop.interruption.name;
}

// The installations the stops work on, made once each: a player file that takes the look and the pass
// a while (a sample's thousand players thirty times over), a QUORVEX.CFG that takes its look and its
// copy a while (a hundred thousand lines of notes behind the options), and a small game.
enum class Installation { LargePlayerFile, LargeConfig, Small };

constexpr int kPlayerCopies = 30;
constexpr int kConfigNotes = 100000;

GameFiles makeInstallation(const ProgramUnderTest& program, Installation kind) {
  GameFiles game = sampleGame(sampleOf(program, kind == Installation::LargePlayerFile ? 1000 : 3, 2));
  if (kind == Installation::LargePlayerFile) {
    Bytes& players = game.at("DATA\\USERS.DAT");
    const Bytes once = players;
    for (int copy = 1; copy < kPlayerCopies; ++copy) players.insert(players.end(), once.begin(), once.end());
  }
  if (kind == Installation::LargeConfig) {
    Bytes& config = game.at("QUORVEX.CFG");
    for (int note = 1; note <= kConfigNotes; ++note) {
      const std::string line = "Note " + std::to_string(note) + " of the sysop, kept behind the options\r\n";
      config.insert(config.end(), line.begin(), line.end());
    }
  }
  return game;
}

const GameFiles& installation(const ProgramUnderTest& program, Installation kind) {
  static std::map<std::pair<const ProgramUnderTest*, Installation>, GameFiles> made;
  const auto key = std::make_pair(&program, kind);
  auto found = made.find(key);
  if (found == made.end()) found = made.emplace(key, makeInstallation(program, kind)).first;
  return found->second;
}

Installation installationFor(Phase phase) {
  switch (phase) {
    case Phase::Look:
    case Phase::Pass: return Installation::LargePlayerFile;
    case Phase::Questions: return Installation::Small;
    case Phase::ConfigCopy: return Installation::LargeConfig;
  }
  return Installation::Small;
}

std::uintmax_t sizeOf(const fs::path& file) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// Whether the process holds `file` open for reading only, as the look does (the pass opens a data file
// for reading and writing).
bool openForReadingOnly(pid_t pid, const fs::path& file) {
  std::error_code ec;
  const fs::path wanted = fs::canonical(file, ec);
  if (ec) return false;
  const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  // The process opens and closes files meanwhile: an entry that has gone is passed over.
  for (fs::directory_iterator entry(descriptors, ec), end; !ec && entry != end; entry.increment(ec)) {
    std::error_code linkError;
    if (fs::read_symlink(entry->path(), linkError) != wanted || linkError) continue;
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry->path().filename().string());
    std::string field;
    while (info >> field) {
      if (field != "flags:") continue;
      std::string octal;
      info >> octal;
      if ((std::stoi(octal, nullptr, 8) & O_ACCMODE) == O_RDONLY) return true;
      break;
    }
  }
  return false;
}

// Whether a run that reads its answers from a file has got to the phase.
bool inPhase(Phase phase, const PtySession& session, const Workspace& workspace, const GameFiles& game) {
  switch (phase) {
    // The pass reads the player file too: the look is over once the pass's temporary file is there.
    case Phase::Look:
      return openForReadingOnly(session.pid(), workspace.path("DATA\\USERS.DAT")) &&
             !fs::exists(workspace.path("DATA\\USERS.TMP"));
    case Phase::Pass:
      return sizeOf(workspace.path("DATA\\USERS.TMP")) >= game.at("DATA\\USERS.DAT").size() / 4;
    case Phase::ConfigCopy: return sizeOf(workspace.path("TEMP.CFG")) >= game.at("QUORVEX.CFG").size() / 4;
    case Phase::Questions: break;
  }
  return false;
}

// Whether the screen as it stood when the stop came (everything before the stop's own line) shows the
// run in the phase.
bool screenShowsPhase(const StopCase& stop, const std::string& before) {
  const std::string& version = stop.program->newVersion;
  switch (stop.phase) {
    case Phase::Look: {
      const std::string confirmed = "(Y/[N]) Yes";
      const auto at = before.find(confirmed);
      return at != std::string::npos &&
             before.find_first_not_of('\n', at + confirmed.size()) == std::string::npos;
    }
    case Phase::Pass: return before.ends_with("Converting DATA\\USERS.DAT to " + version + " format...");
    case Phase::Questions: return before.ends_with(":") && lastOptionShown(before) == stop.program->stoppedAt;
    case Phase::ConfigCopy: return before.ends_with("Updating QUORVEX.CFG to " + version + " format...");
  }
  return false;
}

std::set<std::string> temporariesIn(const StopCase& stop) {
  std::set<std::string> expected;
  if (stop.phase == Phase::Pass) expected.insert("DATA\\USERS.TMP");
  if (stop.phase == Phase::Questions || stop.phase == Phase::ConfigCopy) expected = stop.program->dataTemporaries;
  if (stop.phase == Phase::ConfigCopy) expected.insert("TEMP.CFG");
  return expected;
}

struct StoppedRun {
  bool signalled = false;  // the run was seen in the phase, and stopped
  std::set<std::string> temporariesSeen;  // when the stop came
  ExitStatus exit;
  std::string screen;  // as the terminal received it
  termios terminal{};  // the terminal's settings after the end
  GameFiles left;
};

// Types the confirmation and the answers before the question the run is to stop at, and waits at its
// prompt.
bool answerUpToTheStop(PtySession& session, const ProgramStops& program) {
  if (!session.waitForOutput("Go ahead with Conversion ? (Y/[N])")) return false;
  session.sendKey("Y");
  for (const TypedAnswer& answer : program.typedBefore) {
    if (!session.waitForOutput("Option " + std::to_string(answer.option) + ".")) return false;
    if (answer.key) {
      session.sendKey(answer.text);
    } else {
      session.sendLine(answer.text);
    }
  }
  return session.waitForOutput("Option " + std::to_string(program.stoppedAt) + ".") && session.waitForOutput(":") &&
         session.waitForLineMode();
}

// One run on a terminal of its own, stopped as it reaches the phase: at a question the operator types
// the answers before it; elsewhere the run reads its whole answers file and is watched until it gets
// there.
StoppedRun stopOnce(const StopCase& stop) {
  const ProgramUnderTest& program = *stop.program->program;
  const GameFiles& game = installation(program, installationFor(stop.phase));
  Workspace workspace(game);
  ProcessOptions options;
  options.workingDirectory = workspace.gameDirectory().string();
  if (stop.phase != Phase::Questions) options.standardInput = workspace.options(program.answers).input.string();
  PtySession session(programPath(program), {}, options);
  StoppedRun run;
  if (stop.phase == Phase::Questions) {
    if (!answerUpToTheStop(session, *stop.program)) return run;
  } else {
    // On a busy machine the watcher may not run while the look or the pass goes by; the run, at the
    // lowest priority, gives way to it (the priority changes nothing the run does).
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(session.pid()), 19);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool there = false;
    while (!there && session.running() && std::chrono::steady_clock::now() < deadline) {
      there = inPhase(stop.phase, session, workspace, game);
    }
    if (!there) return run;
  }
  run.temporariesSeen = temporaryFiles(workspace);
  if (stop.interruption.typed) {
    session.interrupt();
  } else {
    ::kill(session.pid(), stop.interruption.signal);
  }
  run.signalled = true;
  run.exit = session.waitForExit();
  run.screen = session.output();
  run.terminal = session.terminalSettings();
  run.left = workspace.files();
  return run;
}

// The screen as it stood when the stop came: everything before the stop's own line, without the
// terminal's echo of a typed Ctrl-C.
std::string screenBeforeTheStop(const std::string& plain, bool typed) {
  std::string before = plain.substr(0, std::min(plain.size(), plain.rfind("\nInterrupted")));
  if (typed && before.ends_with("^C")) before.resize(before.size() - 2);
  return before;
}

// A run that got past the phase before the stop came is tried again, a few times (on two busy cores
// the upgrader's look over 30,000 players went by unseen four times in a row).
constexpr int kTrials = 8;

class StoppedRunTest : public testing::TestWithParam<StopCase> {};

TEST_P(StoppedRunTest, EndsWithTheSignalAndTheLineAndLeavesEveryFileAsItWas) {
  const StopCase& stop = GetParam();
  if (stop.phase == Phase::Look && !fs::is_directory("/proc/self/fd")) {
    GTEST_SKIP() << "no /proc here to see the look reading the player file";
  }
  StoppedRun run;
  std::string before;
  bool caught = false;
  for (int trial = 0; trial < kTrials && !caught; ++trial) {
    run = stopOnce(stop);
    const std::string plain = plainScreen(run.screen);
    before = screenBeforeTheStop(plain, stop.interruption.typed);
    caught = run.signalled && screenShowsPhase(stop, before);
  }
  ASSERT_TRUE(caught) << "no trial stopped the run in the phase; the last one's screen:\n" << plainScreen(run.screen);

  EXPECT_EQ(run.exit, ExitStatus::exited(128 + stop.interruption.signal));
  const std::string echo = stop.interruption.typed ? "^C" : "";
  EXPECT_EQ(plainScreen(run.screen).substr(before.size()), echo + kInterruptedLine);
  EXPECT_TRUE(run.screen.ends_with(kColourReset)) << "the colour is not reset at the end";
  EXPECT_TRUE(testsupport::sameTerminalSettings(run.terminal, testsupport::freshTerminalSettings()));
  EXPECT_EQ(run.temporariesSeen, temporariesIn(stop)) << "the run was not where the phase has it";
  const GameFiles& game = installation(*stop.program->program, installationFor(stop.phase));
  EXPECT_EQ(differences(game, run.left), "");
}

std::vector<StopCase> everyStop() {
  const Interruption interruptions[] = {
      {"CtrlC", SIGINT, true}, {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}, {"SIGQUIT", SIGQUIT, false}};
  std::vector<StopCase> stops;
  for (const ProgramStops* program : {&converterStops(), &upgraderStops()}) {
    for (Phase phase : {Phase::Look, Phase::Pass, Phase::Questions, Phase::ConfigCopy}) {
      for (const Interruption& interruption : interruptions) stops.push_back({program, phase, interruption});
    }
  }
  return stops;
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, StoppedRunTest, testing::ValuesIn(everyStop()),
                         [](const testing::TestParamInfo<StopCase>& info) {
                           return info.param.program->program->name + "_" + phaseName(info.param.phase) + "_" +
                                  info.param.interruption.name;
                         });

// ---------------------------------------------------------------------------------------------
// Where standard output has gone when the stop comes.

// A run logged through a pipe whose reader has gone (the pager quit, the session that read it ended)
// and then hung up at a question: the line goes to standard error, and the run's temporary files go.
TEST(StoppedRunOutputTest, WithStandardOutputGoneTheLineGoesToStandardError) {
  const ProgramUnderTest& program = theConverter();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  Workspace workspace(game);
  AnswerFifo answers(workspace.outside("answers"));
  answers.put("Y\n");
  ChildProcess child(workspace.program(program), ChildOptions{workspace.gameDirectory(), answers.path()});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto atQuestion = [&] { return lastOptionShown(child.output()) != 0 && child.output().ends_with(":"); };
  while (!atQuestion() && child.running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(atQuestion()) << child.output();
  EXPECT_EQ(temporaryFiles(workspace), converterStops().dataTemporaries);

  child.closeOutput();
  child.signal(SIGHUP);
  EXPECT_EQ(child.wait(), ChildExit::exited(128 + SIGHUP));
  EXPECT_EQ(child.errors(), kInterruptedLine);
  EXPECT_EQ(differences(game, workspace.files()), "");
}

}  // namespace
}  // namespace quorvex::reliability
