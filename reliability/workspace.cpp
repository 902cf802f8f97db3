/*
 * Builds a throwaway directory holding a game, runs one of the two programs in it and collects
 * exit status, screen and errors. The constructor lays out the tree, `options` writes the answers
 * file beside the game, and `runProgram` starts the child and waits for it. The optional owner set
 * at construction decides the rest: where the tree lies, which copy of the program is started and
 * under which ids. The tree goes when the workspace does, so results must be read before then.
 */
#include "reliability/workspace.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quorvex::reliability {

namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Reads errno, so it must be called straight after the failing system call, before another call
// can overwrite it.
[[noreturn]] void failed(const std::string& what, const fs::path& path) {
  throw std::runtime_error(what + " " + path.string() + " failed: " + std::strerror(errno));
}

// Mode 0755: others may enter and read, or start a program, but only the owner may write.
constexpr fs::perms kOpenToAll = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

// The system's temporary directory where `owner` can reach it, else /tmp.
fs::path baseFor(const std::optional<Account>& owner) {
  const fs::path temporary = fs::temp_directory_path();
  if (!owner || reachableBy(temporary, *owner)) return temporary;
  if (reachableBy("/tmp", *owner)) return "/tmp";
  throw std::runtime_error("user " + std::to_string(owner->user) + " can start programs neither in " +
                           temporary.string() + " nor in /tmp: a directory on the way is closed to them, or the "
                           "file system is mounted noexec");
}

}  // namespace

void giveTo(const fs::path& path, const Account& owner) {
  // lchown changes a symbolic link itself, not the file it points to, which may lie outside the
  // tree.
  if (::lchown(path.c_str(), owner.user, owner.group) != 0) failed("chown of", path);
  // symlink_status does not follow links, so a link to a directory ends here instead of being
  // walked.
  if (!fs::is_directory(fs::symlink_status(path))) return;
  for (const auto& entry : fs::recursive_directory_iterator(path)) {
    if (::lchown(entry.path().c_str(), owner.user, owner.group) != 0) failed("chown of", entry.path());
  }
}

const std::string& programPath(const ProgramUnderTest& program) {
  static const std::string converter = CONVERTER_PATH;
  static const std::string upgrader = UPGRADER_PATH;
  // Told apart by address, not by name: a copy of the converter's object would get the upgrader's
  // path.
  return &program == &theConverter() ? converter : upgrader;
}

sample::SampleOptions sampleOf(const ProgramUnderTest& program, std::uint32_t players, std::uint32_t npcs) {
  sample::SampleOptions options;
  options.version = program.version;
  // A fixed seed, so that runs with the same counts ask for the same sample.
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

Account unprivilegedAccount() {
  if (const passwd* nobody = ::getpwnam("nobody")) return {nobody->pw_uid, nobody->pw_gid};
  for (uid_t id = 65533; id > 1000; --id) {
    // The number must be free both as user and as group, since it serves as both. If 65533 is
    // taken as either, 65532 is tried next, down to 1001.
    if (::getpwuid(id) == nullptr && ::getgrgid(static_cast<gid_t>(id)) == nullptr) return {id, static_cast<gid_t>(id)};
  }
  throw std::runtime_error("no user nobody, and no free id for an unprivileged user");
}

bool reachableBy(const fs::path& directory, const Account& account) {
  std::error_code ec;
  // Symbolic links are resolved first, so the loop checks the directories really passed through. A
  // path that doesn't exist counts as unreachable.
  const fs::path real = fs::canonical(directory, ec);
  if (ec) return false;
  fs::path on;
  for (const fs::path& part : real) {
    on /= part;
    struct stat status {};
    if (::stat(on.c_str(), &status) != 0) return false;
    // As in the kernel's check, the first class that matches decides alone. In a directory of mode
    // 0705 whose group is the account's, the group's missing search bit refuses entry although
    // others have theirs.
    const mode_t search = status.st_uid == account.user    ? S_IXUSR
                          : status.st_gid == account.group ? S_IXGRP
                                                           : S_IXOTH;
    if ((status.st_mode & search) == 0) return false;
  }
  struct statvfs filesystem {};
  return ::statvfs(real.c_str(), &filesystem) == 0 && (filesystem.f_flag & ST_NOEXEC) == 0;
}

Workspace::Workspace(const GameFiles& game, std::optional<Account> owner) : owner_(owner) {
  std::string pattern = (baseFor(owner) / "quorvex-real-XXXXXX").string();
  // mkdtemp replaces the X's in `pattern` itself, which then holds the directory's name. It
  // creates the directory with mode 0700, hence the wider permissions below.
  if (::mkdtemp(pattern.data()) == nullptr) failed("mkdtemp of", pattern);
  root_ = pattern;
  try {
    // Another user must reach the game through it.
    fs::permissions(root_, kOpenToAll);
    // A game of no files has its directory all the same, to be given to the owner.
    fs::create_directory(gameDirectory());
    writeGameDirectory(gameDirectory(), game);
    if (!owner_) return;
    // Comes after the game is written, so that every file in it changes hands.
    giveTo(gameDirectory(), *owner_);
    fs::create_directory(root_ / "programs");
    fs::permissions(root_ / "programs", kOpenToAll);
    for (const ProgramUnderTest* each : {&theConverter(), &theUpgrader()}) {
      // With an owner set, `program` names the place in programs/, so this copies to the very path
      // that runs will start.
      const fs::path copy = program(*each);
      fs::copy_file(programPath(*each), copy);
      fs::permissions(copy, kOpenToAll);
    }
  } catch (...) {
    // No destructor runs for a constructor that throws.
    removeAll();
    throw;
  }
}

Workspace::~Workspace() { removeAll(); }

void Workspace::removeAll() const {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(root_, ec)) {
    // Entries can't be removed from a directory without write permission, so a read-only one would
    // otherwise keep its contents.
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

void Workspace::makeReadOnly(const std::string& dosName) const {
  fs::permissions(path(dosName), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

std::string Workspace::program(const ProgramUnderTest& program) const {
  if (!owner_) return programPath(program);
  return (root_ / "programs" / program.name).string();
}

ChildOptions Workspace::options(const std::vector<std::string>& answers) const {
  // Each call overwrites the same file, so options from an earlier call read the newest answers
  // too.
  writeText(root_ / "answers.txt", answersInput(answers));
  // Readable by the owner whatever the umask.
  fs::permissions(root_ / "answers.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::others_read);
  ChildOptions options{gameDirectory(), root_ / "answers.txt"};
  if (owner_) {
    options.user = owner_->user;
    options.group = owner_->group;
  }
  return options;
}

ProgramRun runProgram(const ProgramUnderTest& program, const Workspace& workspace, const ChildOptions& options) {
  ChildProcess child(workspace.program(program), options);
  // Output and errors are collected only after this wait, which is given 120 seconds.
  const ChildExit exit = child.wait(std::chrono::seconds(120));
  return ProgramRun{exit, child.output(), child.errors()};
}

ProgramRun runProgram(const ProgramUnderTest& program, const Workspace& workspace) {
  return runProgram(program, workspace, workspace.options(program.answers));
}

CleanRun cleanRunOf(const ProgramUnderTest& program) {
  CleanRun clean;
  clean.before = sampleGame(sampleOf(program, 3, 2));
  Workspace workspace(clean.before);
  clean.run = runProgram(program, workspace);
  // Read back while the workspace still exists; its directory is removed on return.
  clean.after = workspace.files();
  return clean;
}

ProgramRun runAsRoot(const ProgramUnderTest& program, const Workspace& workspace, std::vector<std::string> arguments) {
  ChildOptions options = workspace.options(program.answers);
  // Drops the owner's ids, so the child isn't switched to that account. The program is still the
  // copy in programs/ when the workspace has an owner.
  options.user.reset();
  options.group.reset();
  options.arguments = std::move(arguments);
  return runProgram(program, workspace, options);
}

}  // namespace quorvex::reliability
