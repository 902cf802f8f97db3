// Two runs in one game directory: whichever takes the directory's lock first makes one clean
// conversion, and the other ends at once with its line on standard error and exit status 1, having
// read nothing and changed nothing. Each run reads its answers from a named pipe, so that the run
// holding the lock waits at its confirmation for as long as the test needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "reliability/answer_fifo.h"
#include "reliability/child_process.h"
#include "reliability/workspace.h"

namespace quorvex::reliability {
namespace {

const std::string kRefusal = "Another converter or upgrader run is working in this directory.\n";
const std::string kConfirmation = "Go ahead with Conversion ? (Y/[N])";

ChildOptions fromFifo(const Workspace& workspace, const AnswerFifo& fifo) {
  ChildOptions options;
  options.workingDirectory = workspace.gameDirectory();
  options.input = fifo.path();
  return options;
}

// Checks the run that found the lock taken, once it has ended.
void expectRefused(ChildProcess& run, const AnswerFifo& input, const std::string& unread) {
  EXPECT_EQ(run.wait(), ChildExit::exited(1));
  EXPECT_EQ(run.output(), "") << "a refused run showed something";
  EXPECT_EQ(run.errors(), kRefusal);
  EXPECT_EQ(input.unread(), unread) << "a refused run read its input";
}

class TwoRunsTest : public testing::TestWithParam<const ProgramUnderTest*> {};

std::string programName(const testing::TestParamInfo<const ProgramUnderTest*>& info) { return info.param->name; }

TEST_P(TwoRunsTest, StartedTogetherTheyGiveOneCleanRunAndOneRefusal) {
  const ProgramUnderTest& program = *GetParam();
  const CalendarDate date = SystemClock().today();
  const CleanRun clean = cleanRunOf(program);
  ASSERT_EQ(clean.run.exit, ChildExit::exited(0)) << clean.run.errors;
  // The confirmation's answer without its line end: the run that has the lock takes it and waits for
  // the end of the line; the other must leave it where it is.
  const std::string answers = answersInput(program.answers);
  const std::string ignored = answers.substr(0, answers.find('\n'));
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Workspace workspace(clean.before);
    AnswerFifo firstInput(workspace.outside("first"));
    AnswerFifo secondInput(workspace.outside("second"));
    firstInput.put(ignored);
    secondInput.put(ignored);
    ChildProcess first(programPath(program), fromFifo(workspace, firstInput));
    ChildProcess second(programPath(program), fromFifo(workspace, secondInput));

    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool firstRuns = true;
    bool secondRuns = true;
    for (;;) {
      firstRuns = first.running();
      secondRuns = second.running();
      if (!firstRuns || !secondRuns || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_NE(firstRuns, secondRuns) << (firstRuns ? "both runs went on at once" : "both runs ended");
    ChildProcess& refused = firstRuns ? second : first;
    ChildProcess& holder = firstRuns ? first : second;
    AnswerFifo& refusedInput = firstRuns ? secondInput : firstInput;
    AnswerFifo& holderInput = firstRuns ? firstInput : secondInput;
    expectRefused(refused, refusedInput, ignored);
    EXPECT_EQ(differences(clean.before, workspace.files()), "") << "changed before the confirmation";

    holderInput.put(answers.substr(ignored.size()));
    holderInput.close();
    EXPECT_EQ(holder.wait(), ChildExit::exited(0)) << holder.errors();
    EXPECT_EQ(textDifference(clean.run.screen, holder.output()), "");
    EXPECT_EQ(holder.errors(), "");
    EXPECT_EQ(differences(clean.after, workspace.files()), "");
    if (testing::Test::HasFailure()) break;
  }
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the test";
}

struct WaitingCase {
  const ProgramUnderTest* waiting;  // the run that waits at its confirmation
  const ProgramUnderTest* second;   // the run started meanwhile
};

void PrintTo(const WaitingCase& c, std::ostream* out) { *out << c.second->name << " beside a waiting " << c.waiting->name; }

class RunBesideAWaitingRunTest : public testing::TestWithParam<WaitingCase> {};

// A run started while another waits at its confirmation refuses in the same way, and the waiting
// run then goes on to its clean conversion.
TEST_P(RunBesideAWaitingRunTest, IsRefusedAndTheWaitingRunGoesOn) {
  const WaitingCase& c = GetParam();
  const CalendarDate date = SystemClock().today();
  const CleanRun clean = cleanRunOf(*c.waiting);
  ASSERT_EQ(clean.run.exit, ChildExit::exited(0)) << clean.run.errors;
  Workspace workspace(clean.before);
  AnswerFifo waitingInput(workspace.outside("waiting"));
  ChildProcess waiting(programPath(*c.waiting), fromFifo(workspace, waitingInput));
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (waiting.running() && waiting.output().find(kConfirmation) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_NE(waiting.output().find(kConfirmation), std::string::npos) << waiting.output() << waiting.errors();

  const std::string answers = answersInput(c.second->answers);
  AnswerFifo secondInput(workspace.outside("second"));
  secondInput.put(answers);
  ChildProcess second(programPath(*c.second), fromFifo(workspace, secondInput));
  expectRefused(second, secondInput, answers);
  EXPECT_EQ(differences(clean.before, workspace.files()), "");

  waitingInput.put(answersInput(c.waiting->answers));
  waitingInput.close();
  EXPECT_EQ(waiting.wait(), ChildExit::exited(0)) << waiting.errors();
  EXPECT_EQ(textDifference(clean.run.screen, waiting.output()), "");
  EXPECT_EQ(differences(clean.after, workspace.files()), "");
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the test";
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, TwoRunsTest, testing::Values(&theConverter(), &theUpgrader()), programName);
INSTANTIATE_TEST_SUITE_P(Pairs, RunBesideAWaitingRunTest,
                         testing::Values(WaitingCase{&theConverter(), &theConverter()},
                                         WaitingCase{&theUpgrader(), &theUpgrader()},
                                         WaitingCase{&theConverter(), &theUpgrader()}),
                         [](const testing::TestParamInfo<WaitingCase>& info) {
                           return info.param.second->name + "_beside_" + info.param.waiting->name;
                         });

}  // namespace
}  // namespace quorvex::reliability
