#include "reliability/workspace.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace quorvex::reliability {

namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

const std::string& programPath(const ProgramUnderTest& program) {
  static const std::string converter = CONVERTER_PATH;
  static const std::string upgrader = UPGRADER_PATH;
  return &program == &theConverter() ? converter : upgrader;
}

sample::SampleOptions sampleOf(const ProgramUnderTest& program, std::uint32_t players, std::uint32_t npcs) {
  sample::SampleOptions options;
  options.version = program.version;
  options.seed = 23;
  options.players = players;
  options.npcs = npcs;
  options.mail = 3;
  options.quests = 3;
  options.drinks = 3;
  options.market = 3;
  options.wanted = 3;
  return options;
}

Workspace::Workspace(const GameFiles& game) {
  std::string pattern = (fs::temp_directory_path() / "quorvex-real-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  // Another user must reach the game through it.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  writeGameDirectory(gameDirectory(), game);
}

Workspace::~Workspace() {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(root_, ec)) {
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

void Workspace::giveTo(uid_t user, gid_t group) const {
  if (::chown(gameDirectory().c_str(), user, group) != 0) throw std::runtime_error("chown failed");
  for (const auto& entry : fs::recursive_directory_iterator(gameDirectory())) {
    if (::lchown(entry.path().c_str(), user, group) != 0) throw std::runtime_error("chown failed");
  }
}

void Workspace::makeReadOnly(const std::string& dosName) const {
  fs::permissions(path(dosName), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

ChildOptions Workspace::options(const std::vector<std::string>& answers) const {
  writeText(root_ / "answers.txt", answersInput(answers));
  return ChildOptions{gameDirectory(), root_ / "answers.txt"};
}

ProgramRun runProgram(const ProgramUnderTest& program, const ChildOptions& options) {
  ChildProcess child(programPath(program), options);
  const ChildExit exit = child.wait(std::chrono::seconds(120));
  return ProgramRun{exit, child.output(), child.errors()};
}

ProgramRun runProgram(const ProgramUnderTest& program, const Workspace& workspace) {
  return runProgram(program, workspace.options(program.answers));
}

}  // namespace quorvex::reliability
