#include "toolkit/program_host.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "toolkit/closing_wait.h"
#include "toolkit/link_chain.h"

namespace quorvex {

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string programStartedAs(int argc, char** argv) { return argc > 0 && argv[0] != nullptr ? argv[0] : ""; }

std::string enterDirectory(const std::string& directory) {
  return ::chdir(directory.c_str()) == 0 ? "" : std::strerror(errno);
}

std::string workWithGameUsersRights(Disk& disk) {
  if (::geteuid() != 0) return "";
  struct stat game {};
  // A game directory that cannot be looked at is the look's to tell.
  if (::stat(".", &game) != 0 || game.st_uid == 0) return "";
  const uid_t user = game.st_uid;
  const std::string name = userName(user);
  // The game's directories, where the run makes and renames files: another user who may write there
  // could still swap what the run works on, whoever the run works as.
  std::vector<std::string> shared;
  if (writableByOthers(game)) shared.emplace_back("The game directory");
  for (const char* directory : {"DATA", "NODE"}) {
    FileFacts facts;
    if (disk.lookAtFile(std::string(directory) + "\\", facts) == 0 && facts.othersMayWrite) {
      shared.emplace_back(directory);
    }
  }
  if (!shared.empty()) {
    std::string named = shared.front();
    for (std::size_t k = 1; k < shared.size(); ++k) named += (k + 1 == shared.size() ? " and " : ", ") + shared[k];
    return named + (shared.size() == 1 ? " is" : " are") + " writable by other users besides " + name +
           ", whose game this is: make " + (shared.size() == 1 ? "it " : "them ") + name +
           "'s alone (chmod go-w), or run the program as " + name + ".";
  }
  const struct passwd* account = ::getpwuid(user);
  const gid_t group = account != nullptr ? account->pw_gid : game.st_gid;
  const bool grouped = account != nullptr ? ::initgroups(account->pw_name, group) == 0 : ::setgroups(0, nullptr) == 0;
  if (!grouped || ::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0) {
    return "The run cannot take the rights of " + name + ", whose game this is (" + std::strerror(errno) +
           "): run the program as " + name + ".";
  }
  // Root's rights are given up for good: none can be taken back.
  if (::setuid(0) == 0) return "The run could not give up root's rights: run the program as " + name + ".";
  return "";
}

bool consoleWindowClosesAtEnd() { return false; }

// Not reached on POSIX, whose terminal never closes with the program; the plain wait, should it be.
void holdWindowForKey(Console& console, int) { awaitClosingKey(console); }

}  // namespace quorvex
