// The real console seen from outside: the probe program run on a pseudo-terminal, where colours,
// key reads and the terminal's settings can be watched byte for byte, and with pipes, where no escape
// sequence may appear.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "testsupport/pty_session.h"

using namespace quorvex::testsupport;

extern char** environ;

namespace quorvex::test {
namespace {

const std::string kProbe = CONSOLE_PROBE_PATH;
const std::string kReset = "\x1b[39m";

std::string sgr(int code) { return "\x1b[" + std::to_string(code) + "m"; }

// The settings of a fresh pseudo-terminal, changed where an operator might have changed them, so a
// program that "restores" some defaults of its own instead of what it found is caught.
termios operatorSettings() {
  termios settings = freshTerminalSettings();
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  settings.c_cc[VERASE] = 0x08;
  settings.c_cc[VKILL] = 0x15;
  return settings;
}

TEST(ConsolePty, ColoursAreTheAnsiForegroundCodesOfTheGameNumbers) {
  PtySession run(kProbe, {"colours"});
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));

  // Game colours 0 to 15 in order; the game's 1 is blue (34) and its 4 red (31).
  std::string expected = "\x1b[H\x1b[2J";
  expected += sgr(30) + "Black " + sgr(34) + "Blue " + sgr(32) + "Green " + sgr(36) + "Cyan\r\n";
  expected += sgr(31) + "Red " + sgr(35) + "Magenta " + sgr(33) + "Brown " + sgr(37) + "LightGray\r\n";
  expected += sgr(90) + "DarkGray " + sgr(94) + "LightBlue " + sgr(92) + "LightGreen " + sgr(96) + "LightCyan\r\n";
  expected += sgr(91) + "LightRed " + sgr(95) + "LightMagenta " + sgr(93) + "Yellow " + sgr(97) + "White\r\n";
  expected += kReset;
  EXPECT_EQ(run.output(), expected);
}

TEST(ConsolePty, AskYesNoShowsNothingForKeysItIgnores) {
  PtySession run(kProbe, {"yesno"});
  ASSERT_TRUE(run.waitForOutput("Proceed ? ([Y]/N)"));
  for (const char* key : {"q", "7", "\x1b[A", "\x1bOP", "\xc3\xa9", "\x1b"}) run.sendKey(key);
  EXPECT_EQ(run.output(), "Proceed ? ([Y]/N)") << "an ignored key showed something";

  run.sendKey("n");
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(run.output(), "Proceed ? ([Y]/N)" + sgr(32) + " No\r\n\r\n" + sgr(97) + "answer: no\r\n" + kReset);
}

struct EnterCase {
  const char* name;
  bool crToNl;  // the terminal's ICRNL: Enter arrives as LF when on, as CR when off
  const char* bytes;
  const char* defaultKey;
  const char* answer;
};

void PrintTo(const EnterCase& c, std::ostream* out) { *out << c.name; }

class ConsolePtyAnswer : public ::testing::TestWithParam<EnterCase> {};

TEST_P(ConsolePtyAnswer, KeyGivesTheAnswer) {
  const EnterCase& c = GetParam();
  ProcessOptions options;
  termios settings = operatorSettings();
  if (c.crToNl)
    settings.c_iflag |= ICRNL;
  else
    settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  options.terminal = settings;
  PtySession run(kProbe, {"yesno", c.defaultKey}, options);
  run.sendKey(c.bytes);
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(unixLineEnds(run.output()), std::string("Proceed ? ") +
                                            (c.defaultKey[0] == 'y' || c.defaultKey[0] == 'Y' ? "([Y]/N)"
                                                                                               : "(Y/[N])") +
                                            sgr(32) + " " + c.answer + "\n\n" + sgr(97) + "answer: " +
                                            (c.answer[0] == 'Y' ? "yes" : "no") + "\n" + kReset);
}

INSTANTIATE_TEST_SUITE_P(Keys, ConsolePtyAnswer,
                         ::testing::Values(EnterCase{"EnterAsCrTakesDefaultYes", false, "\r", "y", "Yes"},
                                           EnterCase{"EnterAsLfTakesDefaultNo", true, "\r", "X", "No"},
                                           EnterCase{"SmallY", true, "y", "N", "Yes"},
                                           EnterCase{"CapitalN", true, "N", "Y", "No"}),
                         [](const auto& info) { return std::string(info.param.name); });

class ConsolePtyMultiByteKey : public ::testing::TestWithParam<const char*> {};

// A key that sends several bytes is one key press, and nothing of it reaches the line read after it.
TEST_P(ConsolePtyMultiByteKey, LeavesNothingBehind) {
  PtySession run(kProbe, {"key"});
  ASSERT_TRUE(run.waitForOutput("*Press a key*"));
  run.sendKey(GetParam());
  ASSERT_TRUE(run.waitForOutput("Line:"));
  run.sendLine("after");
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));
  // The typed line is the terminal's own echo; the program's line shows exactly what it read.
  EXPECT_EQ(run.output(), "*Press a key*\r\n" + sgr(32) + "Line:after\r\n" + sgr(97) + "[after]\r\n" + kReset);
}

INSTANTIATE_TEST_SUITE_P(Keys, ConsolePtyMultiByteKey,
                         ::testing::Values("\x1b[A", "\x1b[15~", "\x1bOP", "\xc3\xa9", "\xe2\x82\xac"));

// Over a slow line the bytes of one key can arrive apart; the ones that follow closely still belong
// to it.
TEST(ConsolePty, AKeyArrivingInPiecesIsStillOneKey) {
  PtySession run(kProbe, {"key"});
  ASSERT_TRUE(run.waitForOutput("*Press a key*"));
  ASSERT_TRUE(run.waitForKeyMode());
  run.send("\x1b");
  std::this_thread::sleep_for(10ms);
  run.send("[1;5");
  std::this_thread::sleep_for(10ms);
  run.send("A");
  ASSERT_TRUE(run.waitForOutput("Line:"));
  run.sendLine("after");
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(run.output().ends_with("[after]\r\n" + kReset)) << run.output();
}

TEST(ConsolePty, KeyIsReadWithoutEchoOneByteAtATime) {
  termios before = operatorSettings();
  ProcessOptions options;
  options.terminal = before;
  PtySession run(kProbe, {"key"}, options);
  ASSERT_TRUE(run.waitForKeyMode());
  termios during = run.terminalSettings();
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(during.c_lflag & ISIG, before.c_lflag & ISIG) << "Ctrl-C must still interrupt";
  EXPECT_EQ(during.c_cc[VMIN], 1);
  EXPECT_EQ(during.c_cc[VTIME], 0);

  run.sendKey("x");
  ASSERT_TRUE(run.waitForLineMode());
  EXPECT_TRUE(sameTerminalSettings(run.terminalSettings(), before)) << "line read not in the terminal's own mode";
  run.sendLine("y");
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(0));
}

// Typed lines get the terminal's own line editing and echo even where the terminal was left raw; the
// raw settings are what the program leaves behind.
TEST(ConsolePty, LineIsReadInLineModeEvenFromARawTerminal) {
  termios raw = operatorSettings();
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  ProcessOptions options;
  options.terminal = raw;
  PtySession run(kProbe, {"line"}, options);
  ASSERT_TRUE(run.waitForOutput("Name:"));
  ASSERT_TRUE(run.waitForLineMode());
  EXPECT_NE(run.terminalSettings().c_lflag & ECHO, 0u);
  run.send("Anx\bn\r");  // the terminal's own erase (set to Backspace) takes the x away
  ASSERT_EQ(run.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(run.output().ends_with("\r\n" + sgr(97) + "[Ann]\r\n" + kReset)) << run.output();
  EXPECT_TRUE(sameTerminalSettings(run.terminalSettings(), raw));
}

struct WayOut {
  const char* name;
  const char* scenario;
  enum { Answer, CtrlC, Term, Hangup, None } how;
  ExitStatus status;
  const char* outputEnd;  // the last bytes of the output, line ends as the terminal gives them
};

void PrintTo(const WayOut& w, std::ostream* out) { *out << w.name; }

class ConsolePtyWayOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(ConsolePtyWayOut, RestoresTheTerminalAndItsColour) {
  const WayOut& w = GetParam();
  termios before = operatorSettings();
  ProcessOptions options;
  options.terminal = before;
  PtySession run(kProbe, {w.scenario}, options);
  switch (w.how) {
    case WayOut::Answer:
      run.sendKey("y");
      break;
    case WayOut::CtrlC:
      ASSERT_TRUE(run.waitForKeyMode());
      run.interrupt();
      break;
    case WayOut::Term:
    case WayOut::Hangup:
      ASSERT_TRUE(run.waitForKeyMode());
      kill(run.pid(), w.how == WayOut::Term ? SIGTERM : SIGHUP);
      break;
    case WayOut::None:
      break;
  }
  ASSERT_EQ(run.waitForExit(), w.status);
  EXPECT_TRUE(sameTerminalSettings(run.terminalSettings(), before));
  std::string end = w.outputEnd;
  ASSERT_GE(run.output().size(), end.size()) << run.output();
  EXPECT_EQ(run.output().substr(run.output().size() - end.size()), end);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ConsolePtyWayOut,
    ::testing::Values(
        WayOut{"NormalEnd", "yesno", WayOut::Answer, ExitStatus::exited(0), "\x1b[97m" "answer: yes\r\n\x1b[39m"},
        WayOut{"CtrlCAtKey", "key", WayOut::CtrlC, ExitStatus::exited(130), "*Press a key*\x1b[39m"},
        WayOut{"CtrlCAtQuestion", "yesno", WayOut::CtrlC, ExitStatus::exited(130), "([Y]/N)\x1b[39m"},
        WayOut{"TermAtKey", "key", WayOut::Term, ExitStatus::exited(143), "*Press a key*\x1b[39m"},
        WayOut{"HangupAtKey", "key", WayOut::Hangup, ExitStatus::exited(129), "*Press a key*\x1b[39m"},
        WayOut{"FatalStop", "fatal", WayOut::None, ExitStatus::exited(5),
               "\x1b[91mStopping\r\nRuntime error 5 at rename of TEMP.CFG to QUORVEX.CFG.\r\n\x1b[39m"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsolePty, CtrlCAtALineReadResetsTheColour) {
  PtySession run(kProbe, {"line"});
  ASSERT_TRUE(run.waitForOutput("Name:"));
  run.send("ab");
  ASSERT_TRUE(run.waitForOutput("ab"));
  run.interrupt();
  EXPECT_EQ(run.waitForExit(), ExitStatus::exited(130));
  EXPECT_TRUE(run.output().ends_with(kReset)) << run.output();
}

// With pipes there is no terminal: no escape sequence at all, a line read is echoed, and each key
// read takes one line.
TEST(ConsolePipes, ColoursWriteNoEscapeSequence) {
  PipedRun run = runPiped(kProbe, {"colours"}, "");
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  EXPECT_EQ(run.output,
            "Black Blue Green Cyan\n"
            "Red Magenta Brown LightGray\n"
            "DarkGray LightBlue LightGreen LightCyan\n"
            "LightRed LightMagenta Yellow White\n");
}

TEST(ConsolePipes, AnswersAreTakenOneALine) {
  PipedRun run = runPiped(kProbe, {"session"}, "Ann Lee\r\nnope\n\n");
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  EXPECT_EQ(run.output,
            "Name:Ann Lee\n"
            "Proceed ? ([Y]/N) No\n"
            "\n"
            "[Ann Lee] no\n"
            "*Press a key*\n");
}

// A piped line whose key a Y/N question ignores stops there, naming the line, where passed over it
// would have moved every later answer onto the question before it.
TEST(ConsolePipes, ALineThatAnswersNoYesNoQuestionStops) {
  for (const char* line : {"q", " y", "\ty", "\x1b[A", "7up", "\xc3\xa9"}) {
    PipedRun run = runPiped(kProbe, {"session"}, std::string("Ann\n") + line + "\ny\n\n");
    EXPECT_EQ(run.status, ExitStatus::exited(1)) << line;
    EXPECT_EQ(run.output,
              "Name:Ann\n"
              "Proceed ? ([Y]/N)\n"
              "Line 2 of the answers gives neither Y nor N for the go-ahead.\n")
        << line;
  }
}

TEST(ConsolePipes, EndOfAnswersAtAQuestionIsAFatalStop) {
  PipedRun run = runPiped(kProbe, {"session"}, "Ann");
  EXPECT_EQ(run.status, ExitStatus::exited(100));
  EXPECT_EQ(run.output, "Name:Ann\nProceed ? ([Y]/N)\nRuntime error 100 at read of console input.\n");
}

TEST(ConsolePipes, EndOfAnswersAtTheFinalKeyEndsTheWait) {
  PipedRun run = runPiped(kProbe, {"session"}, "Ann\ny\n");
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  EXPECT_EQ(run.output, "Name:Ann\nProceed ? ([Y]/N) Yes\n\n[Ann] yes\n*Press a key*\n");
}

// A reader that has gone away makes the console write fail: a fatal stop with its exit status, not a
// death by SIGPIPE.
TEST(ConsolePipes, OutputToAClosedPipeEndsWithError101) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  std::vector<char*> argv = {const_cast<char*>(kProbe.c_str()), const_cast<char*>("line"), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, kProbe.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(in[1]);
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw)) << "killed by signal " << WTERMSIG(raw);
  EXPECT_EQ(WEXITSTATUS(raw), 101);
}

}  // namespace
}  // namespace quorvex::test
