// A child that cannot start its program tells the test which step failed and why, instead of
// leaving an exit status that would read as the program's own; and a workspace made for another
// user lies where that user can start the programs.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "reliability/child_process.h"
#include "reliability/workspace.h"
#include "testsupport/pty_session.h"

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;

const GameFiles kTinyGame = {{"QUORVEX.CFG", Bytes{'x', '\r', '\n'}}};

// What the start throws, or "" when it started.
std::string startFailure(const std::function<void()>& start) {
  try {
    start();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

struct StartCase {
  const char* name;
  // Spoils one part of a good start in the workspace; gives the report expected.
  std::function<std::string(const Workspace&, std::string& program, ChildOptions&)> spoil;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class ChildStartTest : public testing::TestWithParam<StartCase> {};

TEST_P(ChildStartTest, AFailedStepIsReportedWithItsError) {
  const Workspace workspace(kTinyGame);
  std::string program = programPath(theUpgrader());
  ChildOptions options = workspace.options(theUpgrader().answers);
  const std::string expected = GetParam().spoil(workspace, program, options);
  EXPECT_EQ(startFailure([&] { ChildProcess child(program, options); }), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ChildStartTest,
    testing::Values(
        StartCase{"MissingInput",
                  [](const Workspace& w, std::string&, ChildOptions& options) {
                    options.input = w.outside("no-answers.txt");
                    return "open of the input " + options.input.string() + " failed: " + std::strerror(ENOENT);
                  }},
        StartCase{"MissingWorkingDirectory",
                  [](const Workspace& w, std::string&, ChildOptions& options) {
                    options.workingDirectory = w.outside("no-game");
                    return "chdir to " + options.workingDirectory.string() + " failed: " + std::strerror(ENOENT);
                  }},
        StartCase{"MissingProgram",
                  [](const Workspace& w, std::string& program, ChildOptions&) {
                    program = w.outside("no-program").string();
                    return "exec of " + program + " failed: " + std::strerror(ENOENT);
                  }},
        StartCase{"ProgramWithoutExecuteBits",
                  [](const Workspace& w, std::string& program, ChildOptions&) {
                    fs::copy_file(program, w.outside("plain"));
                    program = w.outside("plain").string();
                    ::chmod(program.c_str(), 0644);  // root too needs an execute bit
                    return "exec of " + program + " failed: " + std::strerror(EACCES);
                  }}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The same report from a start on a pseudo-terminal.
TEST(PtyStartTest, AMissingWorkingDirectoryIsReported) {
  const Workspace workspace(kTinyGame);
  testsupport::ProcessOptions options;
  options.workingDirectory = workspace.outside("no-game").string();
  EXPECT_EQ(startFailure([&] { testsupport::PtySession session(programPath(theUpgrader()), {}, options); }),
            "chdir to " + options.workingDirectory + " failed: " + std::strerror(ENOENT));
}

// Sets TMPDIR for the length of a test.
class TemporaryDirectorySetting {
 public:
  explicit TemporaryDirectorySetting(const fs::path& directory) {
    if (const char* before = std::getenv("TMPDIR")) before_ = before;
    ::setenv("TMPDIR", directory.c_str(), 1);
  }
  ~TemporaryDirectorySetting() {
    if (before_) {
      ::setenv("TMPDIR", before_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> before_;
};

// With the temporary directory behind a directory closed to the other user, that user's workspace
// lies elsewhere, where they reach the game and the program; the run goes through.
TEST(WorkspaceTest, AnotherUsersWorkspaceLiesWhereTheyCanStartThePrograms) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the run drops to another user";
  const Account other = unprivilegedAccount();
  std::string pattern = (fs::temp_directory_path() / "quorvex-closed-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);  // mode 700, root's
  const fs::path closed = pattern;
  fs::create_directory(closed / "tmp");
  fs::permissions(closed / "tmp", fs::perms::all);
  ASSERT_FALSE(reachableBy(closed / "tmp", other));
  {
    const TemporaryDirectorySetting setting(closed / "tmp");
    const Workspace workspace(sampleGame(sampleOf(theUpgrader(), 3, 2)), other);
    EXPECT_TRUE(reachableBy(workspace.root(), other)) << workspace.root();
    EXPECT_NE(workspace.root().parent_path(), closed / "tmp");
    EXPECT_EQ(workspace.program(theUpgrader()), (workspace.root() / "programs" / "upgrader").string());
    const ProgramRun run = runProgram(theUpgrader(), workspace);
    EXPECT_EQ(run.exit, ChildExit::exited(0)) << run.errors;
    EXPECT_TRUE(run.screen.ends_with("*Press a key*\n")) << run.screen;
  }
  fs::remove_all(closed);
}

}  // namespace
}  // namespace quorvex::reliability
