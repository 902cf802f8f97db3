// The built programs' output and signals away from a terminal: a run under nohup survives its
// hangup, a reader of the output that has gone stops the run with exit status 101 before any file is
// touched (the reason going to standard error), and a log file holds every line up to a kill.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "records/player_record_v18.h"
#include "reliability/answer_fifo.h"
#include "reliability/child_process.h"
#include "reliability/workspace.h"
#include "testsupport/pipe.h"

namespace quorvex::reliability {
namespace {

using testsupport::Pipe;

namespace fs = std::filesystem;

const std::string kConfirmation = "Go ahead with Conversion ? (Y/[N])";
const std::string kOutputLost = "Runtime error 101 at write of console output.\n";

std::string programName(const testing::TestParamInfo<const ProgramUnderTest*>& info) { return info.param->name; }

// Gives a signal a disposition for a scope, so that a child started meanwhile starts with it: ignored
// as under nohup, or the default whatever the tests were started under.
class SignalDisposition {
 public:
  SignalDisposition(int signo, void (*handler)(int)) : signo_(signo) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signo_, &action, &saved_);
  }
  ~SignalDisposition() { ::sigaction(signo_, &saved_, nullptr); }
  SignalDisposition(const SignalDisposition&) = delete;
  SignalDisposition& operator=(const SignalDisposition&) = delete;

 private:
  int signo_;
  struct sigaction saved_ {};
};

// A built program started on descriptors that the test chose, so that its output can go to a pipe
// whose reader the test closes, or to a file. A program that outlives its test is killed.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const fs::path& directory, int input, int output, int errors) {
    const std::string where = directory.string();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(errors, 2) < 0 || ::chdir(where.c_str()) != 0) {
        _exit(126);
      }
      char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
      ::execv(program.c_str(), argv);
      _exit(126);
    }
  }
  ~StartedProgram() {
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      wait(10s);
    }
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool running() {
    if (ended_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    ended_ = WIFEXITED(status) ? ChildExit::exited(WEXITSTATUS(status)) : ChildExit::signalled(WTERMSIG(status));
    return false;
  }
  void signal(int signo) const { ::kill(pid_, signo); }
  // Waits for the end; a program still running after `timeout` is killed and reported as timed out.
  ChildExit wait(std::chrono::milliseconds timeout = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = ChildExit{};
        break;
      }
      std::this_thread::sleep_for(1ms);
    }
    return *ended_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<ChildExit> ended_;
};

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Hangup {
  const char* name;
  bool ignoredAtStart;  // started under nohup
};

void PrintTo(const Hangup& h, std::ostream* out) { *out << h.name; }

class HangupTest : public testing::TestWithParam<std::tuple<const ProgramUnderTest*, Hangup>> {};

// A hangup while the run waits at its confirmation: under nohup the run goes on to its clean
// conversion once the answers come; without, it ends with 129 and has changed nothing.
TEST_P(HangupTest, ARunUnderNohupSurvivesAHangup) {
  const ProgramUnderTest& program = *std::get<0>(GetParam());
  const Hangup& hangup = std::get<1>(GetParam());
  const CalendarDate date = SystemClock().today();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  Workspace clean(game);
  const ProgramRun cleanRun = runProgram(program, clean);
  ASSERT_EQ(cleanRun.exit, ChildExit::exited(0)) << cleanRun.errors;

  Workspace workspace(game);
  AnswerFifo input(workspace.outside("answers"));
  std::optional<ChildProcess> run;
  {
    const SignalDisposition atStart(SIGHUP, hangup.ignoredAtStart ? SIG_IGN : SIG_DFL);
    run.emplace(programPath(program), ChildOptions{workspace.gameDirectory(), input.path()});
  }
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (run->running() && run->output().find(kConfirmation) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_NE(run->output().find(kConfirmation), std::string::npos) << run->output() << run->errors();
  run->signal(SIGHUP);
  // A hangup that is not ignored is taken before the answers: it is pending once kill returns.
  input.put(answersInput(program.answers));
  input.close();
  const ChildExit exit = run->wait();
  if (hangup.ignoredAtStart) {
    EXPECT_EQ(exit, ChildExit::exited(0)) << run->errors();
    EXPECT_EQ(textDifference(cleanRun.screen, run->output()), "");
    EXPECT_EQ(differences(clean.files(), workspace.files()), "");
  } else {
    EXPECT_EQ(exit, ChildExit::exited(128 + SIGHUP));
    EXPECT_EQ(differences(game, workspace.files()), "");
  }
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the test";
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, HangupTest,
                         testing::Combine(testing::Values(&theConverter(), &theUpgrader()),
                                          testing::Values(Hangup{"nohup", true}, Hangup{"plain", false})),
                         [](const auto& info) {
                           return std::get<0>(info.param)->name + "_" + std::get<1>(info.param).name;
                         });

class GoneReaderTest : public testing::TestWithParam<const ProgramUnderTest*> {};

// The reader of the output is gone before the first line, or goes once the confirmation is on its
// screen and before it is answered: either way the run ends with 101 at the next line, the reason on
// standard error, and not a file of the game has changed (the stale files of the converter are still
// there).
TEST_P(GoneReaderTest, StopsTheRunBeforeAnyFileIsTouched) {
  const ProgramUnderTest& program = *GetParam();
  const GameFiles game = sampleGame(sampleOf(program, 3, 2));
  const std::string answers = answersInput(program.answers);
  for (const bool atTheConfirmation : {false, true}) {
    SCOPED_TRACE(atTheConfirmation ? "gone at the confirmation" : "gone before the first line");
    Workspace workspace(game);
    AnswerFifo input(workspace.outside("answers"));
    const int inputFd = ::open(input.path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inputFd, 0);
    Pipe output;
    Pipe errors;
    if (!atTheConfirmation) {
      input.put(answers);
      output.closeRead();
    }
    StartedProgram run(programPath(program), workspace.gameDirectory(), inputFd, output.writeEnd(), errors.writeEnd());
    ::close(inputFd);
    output.closeWrite();
    errors.closeWrite();
    if (atTheConfirmation) {
      const std::string shown = output.readUntil(kConfirmation);
      ASSERT_NE(shown.find(kConfirmation), std::string::npos) << shown;
      output.closeRead();
      input.put(answers);
    }
    EXPECT_EQ(run.wait(), ChildExit::exited(101));
    EXPECT_EQ(errors.readUntil("\n"), kOutputLost);
    EXPECT_EQ(differences(game, workspace.files()), "");
    // Before the first line nothing was read; at the confirmation, its answer only.
    EXPECT_EQ(input.unread(), atTheConfirmation ? answers.substr(answers.find('\n') + 1) : answers);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, GoneReaderTest, testing::Values(&theConverter(), &theUpgrader()),
                         programName);

// Output into a file, and a kill -9 while the players' file converts: the file holds everything the
// run had said, exactly as a whole run's screen begins, up to the open line of the file in hand.
TEST(LogFileTest, AKilledRunsLogHoldsEveryLineUpToTheKill) {
  const ProgramUnderTest& program = theConverter();
  constexpr std::uint32_t kPlayers = 30000;
  const GameFiles game = sampleGame(sampleOf(program, kPlayers, 2));
  std::string screen;
  {
    Workspace clean(game);
    const ProgramRun run = runProgram(program, clean);
    ASSERT_EQ(run.exit, ChildExit::exited(0)) << run.errors;
    screen = run.screen;
  }
  const std::size_t players = screen.find("Converting DATA\\USERS.DAT to 0.18 format...");
  ASSERT_NE(players, std::string::npos) << screen;
  const std::size_t inHand = players + std::string("Converting DATA\\USERS.DAT to 0.18 format...").size();

  Workspace workspace(game);
  const ChildOptions options = workspace.options(program.answers);
  const int input = ::open(options.input.c_str(), O_RDONLY | O_CLOEXEC);
  const fs::path logPath = workspace.outside("log.txt");
  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int errors = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(input, 0);
  ASSERT_GE(log, 0);
  ASSERT_GE(errors, 0);
  StartedProgram run(programPath(program), workspace.gameDirectory(), input, log, errors);
  for (int fd : {input, log, errors}) ::close(fd);

  const fs::path temporary = workspace.path("DATA\\USERS.TMP");
  const std::uint64_t half = std::uint64_t{kPlayers} * sizeof(PlayerRecordV18) / 2;
  bool killed = false;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!killed && run.running() && std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    if (fs::file_size(temporary, ec) >= half && !ec) {
      run.signal(SIGKILL);
      killed = true;
    }
  }
  ASSERT_TRUE(killed) << "the players' temporary file never grew to half its size";
  EXPECT_EQ(run.wait(), ChildExit::signalled(SIGKILL));
  EXPECT_EQ(textDifference(screen.substr(0, inHand), readText(logPath)), "");
}

}  // namespace
}  // namespace quorvex::reliability
