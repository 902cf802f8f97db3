#include "toolkit/link_chain.h"

#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "toolkit/error_numbers.h"

namespace quorvex {

namespace {

constexpr int kMostLinks = 40;  // the system's own limit on links in one lookup

struct MetLink {
  std::string path;
  uid_t owner;
};

int errorOfLook(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return kPathNotFound;
    default: return kAccessDenied;
  }
}

std::deque<std::string> componentsOf(const std::string& path) {
  std::deque<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = path.find('/', start);
    const std::string component = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!component.empty() && component != ".") components.push_back(component);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return components;
}

std::string parentOf(const std::string& directory) {
  const std::size_t cut = directory.rfind('/');
  return cut == 0 || cut == std::string::npos ? std::string("/") : directory.substr(0, cut);
}

std::string joined(const std::string& directory, const std::string& component) {
  return directory == "/" ? "/" + component : directory + "/" + component;
}

int readLink(const std::string& path, std::string& target) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
  if (length < 0) return errorOfLook(errno);
  if (length == 0 || static_cast<std::size_t>(length) == sizeof buffer) return kPathNotFound;
  target.assign(buffer, static_cast<std::size_t>(length));
  return 0;
}

// Walks from the link at `link` (whose directory is `directory`, without links) to the file the chain
// leads to, component by component as the system looks a path up, noting every link met: the first
// is the link itself, the others those of its target's path. `final` is where the walk ends; `exists`
// whether something is there.
int walk(const std::string& directory, const std::string& link, std::vector<MetLink>& met, std::string& final,
         bool& exists, bool& hidden) {
  struct stat info {};
  if (::lstat(link.c_str(), &info) != 0) return errorOfLook(errno);
  met.push_back({link, info.st_uid});
  std::string target;
  if (int error = readLink(link, target); error != 0) return error;
  std::string at = target.front() == '/' ? std::string("/") : directory;
  std::deque<std::string> pending = componentsOf(target);
  exists = true;
  while (!pending.empty()) {
    const std::string component = pending.front();
    pending.pop_front();
    if (component == "..") {
      at = parentOf(at);
      continue;
    }
    const std::string next = joined(at, component);
    if (::lstat(next.c_str(), &info) != 0) {
      // A directory this user may not look into: the chain goes where the run could not follow.
      hidden = errno == EACCES;
      if (errno != ENOENT && !hidden) return errorOfLook(errno);
      // The chain leads nowhere: a dangling link, or a directory on the way that is not there.
      final = next;
      for (const std::string& rest : pending) final = joined(final, rest);
      exists = false;
      return 0;
    }
    if (!S_ISLNK(info.st_mode)) {
      at = next;
      continue;
    }
    if (met.size() > static_cast<std::size_t>(kMostLinks)) return kPathNotFound;  // a loop of links
    met.push_back({next, info.st_uid});
    if (int error = readLink(next, target); error != 0) return error;
    std::deque<std::string> leadsTo = componentsOf(target);
    pending.insert(pending.begin(), leadsTo.begin(), leadsTo.end());
    if (target.front() == '/') at = "/";
  }
  final = at;
  return 0;
}

// Whether the group of a file is its owner's alone: the owner's own group, of which no other user is
// named a member. A file that such a group may write is written by its owner only.
bool privateGroup(const struct stat& info) {
  const struct passwd* owner = ::getpwuid(info.st_uid);
  if (owner == nullptr || owner->pw_gid != info.st_gid) return false;
  const std::string ownerName = owner->pw_name;
  const struct group* group = ::getgrgid(info.st_gid);
  if (group == nullptr) return true;
  for (char** member = group->gr_mem; *member != nullptr; ++member) {
    if (ownerName != *member) return false;
  }
  return true;
}

}  // namespace

bool writableByOthers(const struct stat& info) {
  if ((info.st_mode & S_IWOTH) != 0) return true;
  return (info.st_mode & S_IWGRP) != 0 && !privateGroup(info);
}

std::string userName(uid_t user) {
  passwd entry {};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return found->pw_name;
  }
  return "user " + std::to_string(user);
}

int judgeLinkChain(const std::string& path, uid_t runner, LinkLook& look) {
  look = {};
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errorOfLook(errno);
  if (!S_ISLNK(info.st_mode)) return 0;
  look.isLink = true;

  // The directory the link lies in, as the system names it once its own links are followed: those
  // are the game directory's, not the link's.
  const std::size_t cut = path.rfind('/');
  const std::string lying = cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : path.substr(0, cut);
  char real[PATH_MAX];
  if (::realpath(lying.c_str(), real) == nullptr) return errorOfLook(errno);
  const std::string directory(real);
  const std::string link = joined(directory, cut == std::string::npos ? path : path.substr(cut + 1));

  std::vector<MetLink> met;
  bool exists = false;
  if (int error = walk(directory, link, met, look.leadsTo, exists, look.hidden); error != 0) return error;
  bool hasOwner = false;
  uid_t fileOwner = 0;
  if (exists && ::stat(look.leadsTo.c_str(), &info) == 0) {
    hasOwner = true;
    fileOwner = info.st_uid;
    look.fileOwner = userName(fileOwner);
  }
  for (const MetLink& each : met) {
    if (each.owner == runner || each.owner == 0 || (hasOwner && each.owner == fileOwner)) continue;
    look.followed = false;
    look.linkOwner = userName(each.owner);
    break;
  }
  return 0;
}

}  // namespace quorvex
