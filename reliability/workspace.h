// A game directory on the host's disk for a test that runs the built programs, and one run of a
// program in it with its answers read from a file and its screen written to one.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "reliability/child_process.h"
#include "reliability/whole_run.h"

namespace quorvex::reliability {

// The built program, as the test executable was told where it is.
const std::string& programPath(const ProgramUnderTest& program);

// A sample installation of `version` with the given number of player and non-player records and
// three records in each section file.
sample::SampleOptions sampleOf(const ProgramUnderTest& program, std::uint32_t players, std::uint32_t npcs);

// A user other than the test's own, with the one group the runs keep.
struct Account {
  uid_t user;
  gid_t group;
};

// The unprivileged user that runs the programs when the tests run as root: nobody, or on a machine
// without that user, an id that no user or group of the machine has.
Account unprivilegedAccount();

// Hands a file or directory, and everything below a directory, to `owner` (as root). Throws when
// a chown fails.
void giveTo(const std::filesystem::path& path, const Account& owner);

// Whether `account` may pass through every directory on the way to `directory` and into it, and
// start programs there (the file system is not mounted noexec).
bool reachableBy(const std::filesystem::path& directory, const Account& account);

// A directory of the test's own below the system's temporary directory: the game in game/, the
// answers beside it. The whole of it is removed at the end, read-only parts too.
//
// Made for another user, it lies where that user can reach it (below /tmp where the temporary
// directory lies behind a directory closed to them), the game is theirs, and they start the programs
// from copies in programs/, beside the game: the build directory may be out of their reach.
class Workspace {
 public:
  explicit Workspace(const GameFiles& game, std::optional<Account> owner = std::nullopt);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path gameDirectory() const { return root_ / "game"; }
  // Beside the game directory, outside it.
  std::filesystem::path outside(const std::string& name) const { return root_ / name; }
  std::filesystem::path path(const std::string& dosName) const { return hostPathOf(gameDirectory(), dosName); }
  GameFiles files() const { return readGameDirectory(gameDirectory()); }

  // Clears every write bit of a file or directory, as `chmod a-w` does.
  void makeReadOnly(const std::string& dosName) const;

  // The program that runs here: the built one, or the owner's copy of it.
  std::string program(const ProgramUnderTest& program) const;
  // The options of a run in the game with these answers, as the owner where there is one.
  ChildOptions options(const std::vector<std::string>& answers) const;

 private:
  void removeAll() const;

  std::filesystem::path root_;
  std::optional<Account> owner_;
};

struct ProgramRun {
  ChildExit exit;
  std::string screen;
  std::string errors;
};

// Runs the workspace's program (see Workspace::program). Throws when it cannot be started.
ProgramRun runProgram(const ProgramUnderTest& program, const Workspace& workspace, const ChildOptions& options);
// With the program's whole-run answers.
ProgramRun runProgram(const ProgramUnderTest& program, const Workspace& workspace);
// As root, with the program's whole-run answers, in a workspace made for another user.
ProgramRun runAsRoot(const ProgramUnderTest& program, const Workspace& workspace,
                     std::vector<std::string> arguments = {});

// A clean run of a program over a small sample game: the game, the run, and the game afterwards.
struct CleanRun {
  GameFiles before;
  ProgramRun run;
  GameFiles after;
};
CleanRun cleanRunOf(const ProgramUnderTest& program);

}  // namespace quorvex::reliability
