// An operator's run on a terminal of its own, at the confirmation: Ctrl-\ ends it with 131 and the
// terminal as it was found; Ctrl-Z gives the terminal back (settings and colour) while the run is
// stopped, and the run takes its key mode and colour again when it is continued.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "reliability/workspace.h"
#include "testsupport/pty_session.h"

namespace quorvex::reliability {
namespace {

using testsupport::ExitStatus;
using testsupport::ProcessOptions;
using testsupport::PtySession;

const std::string kConfirmation = "Go ahead with Conversion ? (Y/[N])";
const std::string kReset = "\x1b[39m";

// A fresh terminal's settings changed where an operator might have changed them, so that a program
// that puts back defaults of its own, rather than what it found, is caught.
termios operatorSettings() {
  termios settings = testsupport::freshTerminalSettings();
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  settings.c_cc[VERASE] = 0x08;
  return settings;
}

std::string programName(const testing::TestParamInfo<const ProgramUnderTest*>& info) { return info.param->name; }

class QuitTest : public testing::TestWithParam<const ProgramUnderTest*> {};

TEST_P(QuitTest, CtrlBackslashAtTheConfirmationLeavesTheTerminalAsItWas) {
  const ProgramUnderTest& program = *GetParam();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  Workspace workspace(game);
  ProcessOptions options;
  options.workingDirectory = workspace.gameDirectory().string();
  options.terminal = operatorSettings();
  PtySession session(programPath(program), {}, options);
  ASSERT_TRUE(session.waitForOutput(kConfirmation));
  ASSERT_TRUE(session.waitForKeyMode());
  session.send(std::string(1, static_cast<char>(session.terminalSettings().c_cc[VQUIT])));
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(128 + SIGQUIT));
  EXPECT_TRUE(testsupport::sameTerminalSettings(session.terminalSettings(), *options.terminal));
  // The run says what the interrupt left, and puts the colour back last.
  EXPECT_TRUE(testsupport::unixLineEnds(session.output())
                  .ends_with(kConfirmation + "\nInterrupted: nothing was changed.\n" + kReset))
      << testsupport::unixLineEnds(session.output());
  EXPECT_EQ(differences(game, workspace.files()), "");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, QuitTest, testing::Values(&theConverter(), &theUpgrader()), programName);

// A shell with job control stands between the test and the run, as between an operator and the
// run: it stops the run's process group on Ctrl-Z, reads a line meanwhile, and then continues the
// run in the foreground. (A process group with no such shell above it is never stopped by the
// system.)
std::string jobControlShell() {
  for (const char* shell : {"/bin/bash", "/usr/bin/bash"}) {
    if (::access(shell, X_OK) == 0) return shell;
  }
  return "";
}

TEST(StopTest, CtrlZGivesTheTerminalBackAndContinuingTakesTheKeyModeAgain) {
  const std::string shell = jobControlShell();
  if (shell.empty()) GTEST_SKIP() << "no bash here to stop and continue the run as a job";
  const ProgramUnderTest& program = theConverter();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  Workspace workspace(game);
  ProcessOptions options;
  options.workingDirectory = workspace.gameDirectory().string();
  options.terminal = operatorSettings();
  PtySession session(shell, {"-c", "set -m; \"$0\"; read -r line; fg", programPath(program)}, options);
  ASSERT_TRUE(session.waitForOutput(kConfirmation));
  ASSERT_TRUE(session.waitForKeyMode());

  session.send(std::string(1, static_cast<char>(session.terminalSettings().c_cc[VSUSP])));
  ASSERT_TRUE(session.waitForOutput(kReset)) << "the colour is not reset at the stop";
  ASSERT_TRUE(session.waitForLineMode());
  EXPECT_TRUE(testsupport::sameTerminalSettings(session.terminalSettings(), *options.terminal))
      << "the stopped run keeps the terminal in its own mode";

  session.send("\r");  // the shell's read, and then its fg
  ASSERT_TRUE(session.waitForKeyMode()) << "the key mode did not come back";
  // The question's colour comes back, for the answer that follows in it.
  ASSERT_TRUE(session.waitForOutput("\x1b[32m"));
  session.sendKey("N");
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_NE(session.output().find("\x1b[32m No"), std::string::npos) << testsupport::unixLineEnds(session.output());
  EXPECT_TRUE(testsupport::sameTerminalSettings(session.terminalSettings(), *options.terminal));
  EXPECT_TRUE(session.output().ends_with("Aborted.\r\n" + kReset)) << testsupport::unixLineEnds(session.output());
  EXPECT_EQ(differences(game, workspace.files()), "");
}

}  // namespace
}  // namespace quorvex::reliability
