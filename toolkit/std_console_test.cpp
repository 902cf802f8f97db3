// The real console on pipes: answers one a line, echo of a line read, no escape sequences, and the
// failures of reading and writing.
#include "toolkit/std_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/pipe.h"
#include "toolkit/fatal_stop.h"

namespace quorvex {
namespace {

using testsupport::Pipe;

// A console between two pipes: the test writes the answers into one and reads the output from the other.
struct PipedConsole {
  Pipe input;
  Pipe output;
  std::optional<StdConsole> console;

  explicit PipedConsole(std::string_view answers, bool endInput = true) {
    input.put(answers);
    if (endInput) input.closeWrite();
    console.emplace(input.readEnd(), output.writeEnd());
  }
  // Everything written, once the console is gone.
  std::string finalOutput() {
    console.reset();
    return output.takeAvailable();
  }
};

struct LineCase {
  const char* name;
  std::string_view input;
  std::vector<std::string> lines;  // read until end of input
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class StdConsoleLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(StdConsoleLines, ReadsEachLineAndEchoesIt) {
  const LineCase& c = GetParam();
  PipedConsole piped(c.input);
  std::vector<std::string> lines;
  std::string echo;
  while (auto line = piped.console->readLine()) {
    lines.push_back(*line);
    echo += *line + "\n";
    ASSERT_LT(lines.size(), 10u);
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_FALSE(piped.console->readLine()) << "end of input stays the end";
  EXPECT_EQ(piped.finalOutput(), echo);
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, StdConsoleLines,
    ::testing::Values(LineCase{"OneLine", "Ulgmog\n", {"Ulgmog"}},
                      LineCase{"CrLfEnd", "Ann Lee\r\nBob\r\n", {"Ann Lee", "Bob"}},
                      LineCase{"LastLineWithoutLineEnd", "first\nlast", {"first", "last"}},
                      LineCase{"EmptyLines", "\n\r\n\n", {"", "", ""}},
                      LineCase{"ControlCharactersDropped", std::string_view("a\tb\x01" "c\x7f\x1b[Ad\re\0f\n", 15),
                               {"abc[Adef"}},
                      LineCase{"HighBytesKept", "K\xc3\xb6nig\n", {"K\xc3\xb6nig"}},
                      LineCase{"NothingAtAll", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
  const char* name;
  std::string_view input;
  std::optional<Key> key;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class StdConsoleKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(StdConsoleKeys, TakesTheFirstCharacterOfALine) {
  const KeyCase& c = GetParam();
  PipedConsole piped(std::string(c.input) + "next\n");
  EXPECT_EQ(piped.console->readKey(), c.key);
  EXPECT_EQ(piped.console->readLine(), "next") << "a key read takes its whole line and no more";
  EXPECT_EQ(piped.finalOutput(), "next\n") << "a key read is not echoed";
}

INSTANTIATE_TEST_SUITE_P(Pipes, StdConsoleKeys,
                         ::testing::Values(KeyCase{"Letter", "y\n", 'y'}, KeyCase{"FirstOfAWord", "Nope\n", 'N'},
                                           KeyCase{"EmptyLineIsEnter", "\n", kEnterKey},
                                           KeyCase{"CrLfLineIsEnter", "\r\n", kEnterKey},
                                           KeyCase{"Digit", "7\n", '7'},
                                           KeyCase{"EscapeSequenceIsOneOtherKey", "\x1b[A\n", kOtherKey},
                                           KeyCase{"MultiByteCharacterIsOneOtherKey", "\xc3\xa9t\xc3\xa9\n", kOtherKey},
                                           KeyCase{"HighByteAlone", "\xe9\n", 0xe9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StdConsole, KeyAtEndOfInputIsNothing) {
  PipedConsole piped("");
  EXPECT_EQ(piped.console->readKey(), std::nullopt);
  PipedConsole lastLine("y");
  EXPECT_EQ(lastLine.console->readKey(), 'y');
  EXPECT_EQ(lastLine.console->readKey(), std::nullopt);
}

TEST(StdConsole, ReadsNoFurtherThanTheLine) {
  PipedConsole piped("one\ntwo\nthree\n");
  EXPECT_EQ(piped.console->readLine(), "one");
  EXPECT_EQ(piped.console->readKey(), 't');
  char rest[32];
  ssize_t n = read(piped.input.readEnd(), rest, sizeof rest);
  EXPECT_EQ(std::string(rest, n > 0 ? static_cast<std::size_t>(n) : 0), "three\n");
}

TEST(StdConsole, WritesNoEscapeSequenceToAPipe) {
  PipedConsole piped("");
  piped.console->clearScreen();
  piped.console->setColour(Colour::LightRed);
  piped.console->write("red ");
  piped.console->setColour(Colour::Blue);
  piped.console->write("blue\n");
  EXPECT_EQ(piped.finalOutput(), "red blue\n");
}

// To a pipe or a file what the run says goes out at once, an open progress line too, so that a log
// holds everything up to any stop, the file in hand included.
TEST(StdConsole, WritesEachPieceOutAtOnce) {
  PipedConsole piped("");
  piped.console->write("Converting DATA\\USERS.DAT to 0.18 format...");
  EXPECT_EQ(piped.output.takeAvailable(), "Converting DATA\\USERS.DAT to 0.18 format...");
  piped.console->write(" DONE.\n");
  EXPECT_EQ(piped.output.takeAvailable(), " DONE.\n");
  piped.console->write("one\ntwo\n");
  EXPECT_EQ(piped.output.takeAvailable(), "one\ntwo\n");
}

// The prompt must be out before the program waits for its answer.
TEST(StdConsole, FlushesBeforeEachRead) {
  for (bool keyRead : {false, true}) {
    PipedConsole piped("", /*endInput=*/false);
    piped.console->write("Name:");
    std::optional<std::string> line;
    std::optional<Key> key;
    std::thread reader([&] {
      if (keyRead)
        key = piped.console->readKey();
      else
        line = piped.console->readLine();
    });
    pollfd p{piped.output.readEnd(), POLLIN, 0};
    bool promptShown = poll(&p, 1, 5000) == 1;
    std::string shown = piped.output.takeAvailable();
    piped.input.put("Y\n");
    piped.input.closeWrite();
    reader.join();
    EXPECT_TRUE(promptShown) << (keyRead ? "key read" : "line read");
    EXPECT_EQ(shown, "Name:");
  }
}

// A write the output does not take is a fatal stop, once; what is written after it is dropped, so the
// fatal stop's own line and the end of the console cannot fail again.
TEST(StdConsole, FailedWriteIsAFatalStopOnce) {
  struct Target {
    const char* name;
    std::function<int()> open;
  };
  Pipe closedPipe;
  closedPipe.closeRead();
  std::vector<Target> targets = {
      {"full disk", [] { return ::open("/dev/full", O_WRONLY); }},
      {"reader gone", [&] { return dup(closedPipe.writeEnd()); }},
  };
  for (const auto& target : targets) {
    SCOPED_TRACE(target.name);
    int fd = target.open();
    ASSERT_GE(fd, 0);
    Pipe input;
    {
      StdConsole console(input.readEnd(), fd);
      try {
        console.write("lost");
        ADD_FAILURE() << "no fatal stop";
      } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.code(), 101);
        EXPECT_EQ(stop.where(), "write of console output");
      }
      EXPECT_TRUE(console.outputLost());
      console.write("Runtime error 101 at write of console output.\n");
      EXPECT_NO_THROW(console.flush());
    }
    close(fd);
  }
}

TEST(StdConsole, FailedReadIsAFatalStop) {
  Pipe output;
  Pipe input;
  // The write end of a pipe cannot be read from.
  StdConsole console(input.writeEnd(), output.writeEnd());
  for (bool keyRead : {false, true}) {
    try {
      if (keyRead)
        console.readKey();
      else
        console.readLine();
      ADD_FAILURE() << "no fatal stop";
    } catch (const FatalStop& stop) {
      EXPECT_EQ(stop.code(), 100);
      EXPECT_EQ(stop.where(), "read from the console");
    }
  }
}

// Each signal the console handles has its handler for as long as the console lives, unless it was
// ignored when the console came: then it stays ignored, so that a run under nohup survives the hangup.
TEST(StdConsole, SignalHandlingLastsAsLongAsTheConsole) {
  auto handlerOf = [](int signo) {
    struct sigaction current {};
    sigaction(signo, nullptr, &current);
    return current.sa_handler;
  };
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
  struct sigaction saved[std::size(signals)];
  for (std::size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], nullptr, &saved[i]);
  const auto pipeBefore = handlerOf(SIGPIPE);
  for (auto disposition : {SIG_DFL, SIG_IGN}) {
    SCOPED_TRACE(disposition == SIG_IGN ? "ignored at the start" : "default at the start");
    for (int signo : signals) signal(signo, disposition);
    {
      PipedConsole piped("");
      for (int signo : signals) {
        if (disposition == SIG_IGN) {
          EXPECT_EQ(handlerOf(signo), SIG_IGN) << signo;
        } else {
          EXPECT_NE(handlerOf(signo), SIG_DFL) << signo;
        }
      }
      EXPECT_EQ(handlerOf(SIGPIPE), SIG_IGN);
    }
    for (int signo : signals) EXPECT_EQ(handlerOf(signo), disposition) << signo;
    EXPECT_EQ(handlerOf(SIGPIPE), pipeBefore);
  }
  for (std::size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], &saved[i], nullptr);
}

// A thread started while the console's signals are held back has them blocked and no other signal
// besides what the starting thread had; the starting thread's mask is as before afterwards.
TEST(ConsoleSignalsHeldBack, KeepsTheConsolesSignalsFromANewThreadOnlyAndGivesTheMaskBack) {
  auto maskOfThisThread = [] {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return mask;
  };
  const sigset_t before = maskOfThisThread();
  sigset_t inThread;
  {
    const ConsoleSignalsHeldBack held;
    std::thread([&] { inThread = maskOfThisThread(); }).join();
  }
  const sigset_t after = maskOfThisThread();
  const std::vector<int> console = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
  for (int signo = 1; signo < NSIG; ++signo) {
    const bool ofTheConsole = std::find(console.begin(), console.end(), signo) != console.end();
    EXPECT_EQ(sigismember(&inThread, signo) == 1, ofTheConsole || sigismember(&before, signo) == 1) << signo;
    EXPECT_EQ(sigismember(&after, signo), sigismember(&before, signo)) << signo;
  }
}

}  // namespace
}  // namespace quorvex
