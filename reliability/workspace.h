// A game directory on the host's disk for a test that runs the built programs, and one run of a
// program in it with its answers read from a file and its screen written to one.
#pragma once

#include <sys/types.h>

#include <filesystem>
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

// A directory of the test's own below the system's temporary directory: the game in game/, the
// answers beside it. The whole of it is removed at the end, read-only parts too.
class Workspace {
 public:
  explicit Workspace(const GameFiles& game);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::filesystem::path gameDirectory() const { return root_ / "game"; }
  // Beside the game directory, outside it.
  std::filesystem::path outside(const std::string& name) const { return root_ / name; }
  std::filesystem::path path(const std::string& dosName) const { return hostPathOf(gameDirectory(), dosName); }
  GameFiles files() const { return readGameDirectory(gameDirectory()); }

  // Hands the game to another user, as the owner of a game directory they run the programs in.
  void giveTo(uid_t user, gid_t group) const;
  // Clears every write bit of a file or directory, as `chmod a-w` does.
  void makeReadOnly(const std::string& dosName) const;

  // The options of a run in the game with these answers.
  ChildOptions options(const std::vector<std::string>& answers) const;

 private:
  std::filesystem::path root_;
};

struct ProgramRun {
  ChildExit exit;
  std::string screen;
  std::string errors;
};

ProgramRun runProgram(const ProgramUnderTest& program, const ChildOptions& options);
// With the program's whole-run answers.
ProgramRun runProgram(const ProgramUnderTest& program, const Workspace& workspace);

}  // namespace quorvex::reliability
