// An operator's run on a terminal of its own, interrupted while the converter works through a large
// player file: Ctrl-C typed at the terminal, SIGTERM, SIGHUP. The program ends with 128 plus the
// signal, gives the terminal back as it found it, with its colour reset, and every file is its old
// self or exactly what a whole run makes of it.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "records/player_record_v18.h"
#include "reliability/workspace.h"
#include "testsupport/pty_session.h"

using namespace quorvex::testsupport;

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;
using testsupport::ExitStatus;
using testsupport::PtySession;

constexpr std::uint32_t kPlayers = 30000;

struct Interruption {
  const char* name;
  int signal;
  bool typed;  // Ctrl-C at the terminal, rather than a signal from outside
};

void PrintTo(const Interruption& interruption, std::ostream* out) { *out << interruption.name; }

// The installation, and what a whole run makes of it: made once for every test here.
struct Installations {
  GameFiles before;
  GameFiles converted;
};

const Installations& installations() {
  static const Installations made = [] {
    Installations result;
    result.before = sampleGame(sampleOf(theConverter(), kPlayers, 2));
    Workspace clean(result.before);
    const ProgramRun run = runProgram(theConverter(), clean);
    if (!(run.exit == ChildExit::exited(0))) throw std::runtime_error("the clean run failed: " + run.errors);
    result.converted = clean.files();
    return result;
  }();
  return made;
}

struct InterruptedRun {
  bool interrupted = false;
  ExitStatus exit;
  std::string screen;  // as the terminal received it
  termios terminal{};  // the terminal's settings after the end
  GameFiles left;
};

// Answers the confirmation, waits until half of the players' temporary file is written, and
// interrupts.
InterruptedRun interruptConversion(const Interruption& interruption) {
  Workspace workspace(installations().before);
  testsupport::ProcessOptions options;
  options.workingDirectory = workspace.gameDirectory().string();
  PtySession session(programPath(theConverter()), {}, options);
  InterruptedRun run;
  if (!session.waitForOutput("Go ahead with Conversion ? (Y/[N])")) return run;
  session.sendKey("Y");
  const fs::path temporary = workspace.path("DATA\\USERS.TMP");
  const std::uint64_t half = std::uint64_t{kPlayers} * sizeof(PlayerRecordV18) / 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!run.interrupted && std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    run.interrupted = fs::file_size(temporary, ec) >= half && !ec;
    if (!run.interrupted) session.waitForOutput("\x01", std::chrono::milliseconds(0));  // reads the screen
  }
  if (!run.interrupted) return run;
  if (interruption.typed) {
    session.interrupt();
  } else {
    ::kill(session.pid(), interruption.signal);
  }
  run.exit = session.waitForExit();
  run.screen = session.output();
  run.terminal = session.terminalSettings();
  run.left = workspace.files();
  return run;
}

class InterruptedRunTest : public testing::TestWithParam<Interruption> {};

TEST_P(InterruptedRunTest, EndsWithTheSignalAndLeavesTerminalAndFilesWhole) {
  const Interruption& interruption = GetParam();
  const InterruptedRun run = interruptConversion(interruption);
  ASSERT_TRUE(run.interrupted) << "the players' temporary file never grew to half its size";
  EXPECT_EQ(run.exit, ExitStatus::exited(128 + interruption.signal));
  EXPECT_TRUE(testsupport::sameTerminalSettings(run.terminal, testsupport::freshTerminalSettings()));
  EXPECT_TRUE(run.screen.ends_with("\x1b[39m")) << "the colour is not reset at the end";

  const Installations& game = installations();
  for (const auto& [name, bytes] : game.before) {
    auto now = run.left.find(name);
    auto whole = game.converted.find(name);
    if (now == run.left.end()) {
      EXPECT_TRUE(whole == game.converted.end()) << name << " is missing";
      continue;
    }
    EXPECT_TRUE(now->second == bytes || (whole != game.converted.end() && now->second == whole->second))
        << name << " holds " << now->second.size() << " bytes, neither its old nor its converted self";
  }
  EXPECT_TRUE(run.left.at("DATA\\USERS.DAT") == game.before.at("DATA\\USERS.DAT")) << "interrupted, yet replaced";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRunTest,
                         testing::Values(Interruption{"CtrlC", SIGINT, true}, Interruption{"SIGTERM", SIGTERM, false},
                                         Interruption{"SIGHUP", SIGHUP, false}),
                         [](const testing::TestParamInfo<Interruption>& info) { return std::string(info.param.name); });

// While a large file converts, its progress line stands on the screen, so an operator who stops the
// run knows which file was in hand (and that the screen did not hang after the confirmation).
TEST(InterruptedRunScreenTest, TheFileInHandIsOnTheScreenWhenTheRunIsInterrupted) {
  const InterruptedRun run = interruptConversion({"CtrlC", SIGINT, true});
  ASSERT_TRUE(run.interrupted);
  const std::string tail = testsupport::unixLineEnds(run.screen.substr(run.screen.size() > 200 ? run.screen.size() - 200 : 0));
  EXPECT_NE(run.screen.find("Converting \x1b[96mDATA\\USERS.DAT\x1b[32m to \x1b[93m0.18\x1b[32m format..."),
            std::string::npos)
      << "the screen ends with: " << tail;
}

}  // namespace
}  // namespace quorvex::reliability
