#include "toolkit/real_disk.h"

// The calls beyond POSIX (Linux's fallocate, sync_file_range and renameat2) and POSIX's optional
// posix_fadvise are used where the system declares them; QUORVEX_PLAIN_POSIX builds the plain
// fallbacks alone, as a system without them would.

#include <dirent.h>
#include <fcntl.h>
#if defined(__linux__) && !defined(QUORVEX_PLAIN_POSIX)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "toolkit/buffered_file.h"
#include "toolkit/hint_thread.h"
#include "toolkit/interrupted_run.h"
#include "toolkit/link_chain.h"
#include "toolkit/std_console.h"

namespace quorvex {

namespace {

// What a failed system call was doing, for the errors whose number depends on it.
enum class Doing { Naming, Reading, Writing };

int errorNumber(int error, Doing doing) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
    case EXDEV:
      return kAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return kDiskWriteFailed;
    case EBADF:
      return kFileNotOpen;
    default:
      break;
  }
  // EIO and anything else: the nearest failure of what was being done.
  switch (doing) {
    case Doing::Reading: return kReadPastEnd;
    case Doing::Writing: return kDiskWriteFailed;
    case Doing::Naming: break;
  }
  return kAccessDenied;
}

bool readOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// Whether the process may give a file the group: its own, or one of its supplementary groups.
bool inOwnGroups(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// A file or directory as the system calls reach it: a name relative to a directory the disk holds
// open (its handle, `at`), so that no path is resolved again between the look and the change, or a
// host path (`at` the current directory) for what lies outside the directories held, such as the
// file a symbolic link leads to.
struct Place {
  int at = AT_FDCWD;
  std::string name;
  const char* c() const { return name.c_str(); }
};

// The handles of directories are opened for the lookups relative to them alone where the system
// allows it (Linux's O_PATH), so that a directory this user may search but not list is held too.
#if defined(O_PATH) && !defined(QUORVEX_PLAIN_POSIX)
constexpr int kDirectoryHandle = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryHandle = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Opens a directory for what a handle for lookups cannot do (list it, make it durable, ask its file
// system); -1 with errno set when it does not open.
int openDirectory(const Place& place) {
  return ::openat(place.at, place.c(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
}

// Opens the directory at `place` for its listing (closedir ends it); 0, or the error number of the
// step that failed.
int openListing(const Place& place, DIR*& listing) {
  listing = nullptr;
  const int fd = openDirectory(place);
  if (fd < 0) return errorNumber(errno, Doing::Naming);
  listing = ::fdopendir(fd);
  if (listing == nullptr) {
    const int error = errno;
    ::close(fd);
    return errorNumber(error, Doing::Naming);
  }
  return 0;
}

int statAt(const Place& place, struct stat& info, bool follow = true) {
  return ::fstatat(place.at, place.c(), &info, follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

// Opens the regular file at `place` that a look found as `looked`, without blocking (a FIFO or a
// device put under the name would hold an open, or a read, until someone else acts), and only when
// the file opened is the very one looked at: one put under the name since is not read. Without
// `follow`, a link under the name is refused, not followed. Gives the descriptor, or -1 with the
// error number in `error`.
int openLookedAt(const Place& place, int flags, const struct stat& looked, bool follow, int& error) {
  const int fd = ::openat(place.at, place.c(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    error = errno == ELOOP ? kAccessDenied : -errno;
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != looked.st_dev ||
      info.st_ino != looked.st_ino) {
    ::close(fd);
    error = kAccessDenied;
    return -1;
  }
  // Blocking again for the reads and writes, which a regular file never holds anyway.
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    ::close(fd);
    error = kAccessDenied;
    return -1;
  }
  return fd;
}


char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

// `base` is "" for the current directory.
std::string join(const std::string& base, std::string_view name) {
  if (base.empty()) return std::string(name);
  if (base.back() == '/') return base + std::string(name);
  return base + "/" + std::string(name);
}

std::string listable(const std::string& base) { return base.empty() ? std::string(".") : base; }

// A directory whose owner-write bit is clear is read-only for this program, root included, like a
// read-only file: it takes no new name and gives up none.
bool directoryReadOnly(const Place& directory) {
  struct stat info {};
  return statAt(directory, info) == 0 && readOnly(info);
}

// Where a DOS name leads on the host.
struct Found {
  int error = 0;
  std::string directory;  // the host path of the directory it lies in ("" for the current one)
  std::string path;       // the entry's host path as it is on disk, or as written when it is not there
  Place entry;            // the entry, as the calls reach it
  Place folder;           // the directory it lies in, as the calls reach it
  bool exists = false;
  struct stat info {};  // when it exists
  // A link on the way that the run may not follow: the look names it and refuses the run, and
  // nothing is changed through it.
  bool throughRefusedLink = false;
};

// The place of `leaf` in `folder` (whose host path is `directory`).
Place placeIn(const Place& folder, const std::string& directory, std::string_view leaf) {
  if (folder.at == AT_FDCWD) return {AT_FDCWD, join(directory, leaf)};
  return {folder.at, std::string(leaf)};
}

// A directory known by its host path alone.
Place pathPlace(const std::string& directory) { return {AT_FDCWD, listable(directory)}; }

// Looks `name` up among the entries of `folder` (whose host path is `directory`): the exact name
// first, else the first entry (in byte order) that differs from it only in letter case. Gives 0 with
// `exists` false when there is none, or the error number of a failed look. Without `follow`, an entry
// that is a symbolic link is the link itself (`info` tells of the link, and a dangling link exists).
int findEntry(const Place& folder, const std::string& directory, std::string_view name, Found& result,
              bool follow = true) {
  result.exists = false;
  result.folder = folder;
  result.directory = directory;
  result.path = join(directory, name);
  result.entry = placeIn(folder, directory, name);
  if (statAt(result.entry, result.info, follow) == 0) {
    result.exists = true;
    return 0;
  }
  if (errno != ENOENT) return errorNumber(errno, Doing::Naming);
  DIR* listing = nullptr;
  if (int error = openListing(folder, listing); error != 0) return error;
  std::string best;
  bool any = false;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entryName(entry->d_name);
    if (equalIgnoringCase(entryName, name) && (!any || entryName < best)) {
      best = entryName;
      any = true;
    }
  }
  ::closedir(listing);
  if (any) {
    const Place other = placeIn(folder, directory, best);
    if (statAt(other, result.info, follow) == 0) {
      result.path = join(directory, best);
      result.entry = other;
      result.exists = true;
    }
  }
  return 0;
}

// The directory part of a host path: "" for a bare name (the current directory).
std::string directoryOf(const std::string& path) {
  const std::size_t cut = path.rfind('/');
  if (cut == std::string::npos) return "";
  return cut == 0 ? std::string("/") : path.substr(0, cut);
}

// The last component of a DOS name.
std::string_view leafOf(std::string_view name) {
  const std::size_t cut = name.rfind('\\');
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// A DOS name in one letter case, for names that compare without regard to it.
std::string foldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = lowerAscii(c);
  return folded;
}

bool sameDirectory(const Place& a, const Place& b) {
  struct stat first {};
  struct stat second {};
  return statAt(a, first) == 0 && statAt(b, second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The directory that `path` is, or the nearest one above it that is there: where a file below `path`
// would be made once the directories on the way are.
std::string nearestDirectory(std::string path) {
  for (;;) {
    struct stat info {};
    if (::stat(listable(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return path;
    if (path.empty() || path == "/") return path;
    path = directoryOf(path);
  }
}

// Follows `path` through symbolic links, as many as the system itself would, to the file they lead
// to: its path (which need not exist, for a dangling link), or the error number of a failed look.
int resolveLinks(std::string path, std::string& final) {
  constexpr int kMostLinks = 40;  // the system's own limit on links in one lookup
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) return errorNumber(errno, Doing::Naming);
      final = path;
      return 0;
    }
    if (!S_ISLNK(info.st_mode)) {
      final = path;
      return 0;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length < 0) return errorNumber(errno, Doing::Naming);
    if (static_cast<std::size_t>(length) == sizeof target || length == 0) return kPathNotFound;
    const std::string leadsTo(target, static_cast<std::size_t>(length));
    // A relative link is relative to the directory the link lies in.
    path = leadsTo.front() == '/' ? leadsTo : join(directoryOf(path), leadsTo);
  }
  return kPathNotFound;  // too many links, or a loop of them
}

// The process's file-creation mask. Reading it means setting it for a moment; both programs make
// files on the run's own thread only (the threads that convert records never touch the disk), so no
// file is created in between.
mode_t creationMask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Gives the file at `path` (a temporary file about to be renamed) what the file it replaces had: the
// owner and group where the process may set them (as root; otherwise the group where the process is a
// member of it, else neither), then the permission bits, after the owner since a change of owner
// clears the set-user and set-group bits. With no file to replace, the mode that a file created now
// would have. The file is changed through a descriptor, so a link at `file` is refused, not followed.
//
// A file that replaces none, made by root in a directory of another user's, becomes that user's (and
// the directory's group's), as one the user made there would be: root's run leaves the game's user
// no file of root's to trip over.
int takeOverAttributes(const Place& file, const struct stat* replaced, const Place& directory) {
  const int fd = ::openat(file.at, file.c(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ELOOP ? kAccessDenied : errorNumber(errno, Doing::Naming);
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = kAccessDenied;
  } else if (replaced == nullptr) {
    struct stat place {};
    if (::geteuid() == 0 && statAt(directory, place) == 0 &&
        (place.st_uid != info.st_uid || place.st_gid != info.st_gid) &&
        ::fchown(fd, place.st_uid, place.st_gid) != 0) {
      error = errorNumber(errno, Doing::Naming);
    }
    if (error == 0 && ::fchmod(fd, 0666 & ~creationMask()) != 0) error = errorNumber(errno, Doing::Naming);
  } else {
    if (info.st_uid != replaced->st_uid || info.st_gid != replaced->st_gid) {
      // EPERM: the process may not give this owner (or group); the file stays the process's own.
      if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
        if (errno != EPERM) {
          error = errorNumber(errno, Doing::Naming);
        } else if (::fchown(fd, static_cast<uid_t>(-1), replaced->st_gid) != 0 && errno != EPERM) {
          error = errorNumber(errno, Doing::Naming);
        }
      }
    }
    if (error == 0 && ::fchmod(fd, replaced->st_mode & 07777) != 0) error = errorNumber(errno, Doing::Naming);
  }
  ::close(fd);
  return error;
}

// Makes the entries of a directory durable after a change of them: 0, or kNotMadeDurable where the
// change took place but the disk did not confirm it (an I/O error, a full disk), which a power cut
// may still undo. A file system that syncs no directory (EINVAL) has nothing more to give, and a
// directory this user may change but not open for reading (EACCES) cannot be synced by it: neither
// is a failure of the disk.
int syncDirectory(const Place& directory) {
  const int fd = openDirectory(directory);
  if (fd < 0) return errno == EACCES ? 0 : kNotMadeDurable;
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = kNotMadeDurable;
  ::close(fd);
  return error;
}

// Syncs the directory a change ended in and, where it is another, the one it came from; the first
// failure is told, after both were tried.
int syncDirectories(const Place& to, const Place& from, bool same) {
  const int first = syncDirectory(to);
  const int second = same ? 0 : syncDirectory(from);
  return first != 0 ? first : second;
}

// Every write call hands the system at most this many bytes. The cache takes the bytes of a larger
// call in larger blocks of memory, which on some machines (a virtual machine whose host took back the
// guest's free memory) are far slower to get the first time: 2 MiB calls there took twice as long
// as 128 KiB calls for the same file.
constexpr std::size_t kMostBytesPerWriteCall = 128 * 1024;

int writeAll(int fd, const std::uint8_t* bytes, std::size_t count, std::uint64_t at) {
  while (count > 0) {
    const ssize_t done = ::pwrite(fd, bytes, std::min(count, kMostBytesPerWriteCall), static_cast<off_t>(at));
    if (done < 0) {
      if (errno == EINTR) continue;
      return errorNumber(errno, Doing::Writing);
    }
    if (done == 0) return kDiskWriteFailed;
    bytes += done;
    count -= static_cast<std::size_t>(done);
    at += static_cast<std::uint64_t>(done);
  }
  return 0;
}

// Reads until `count` bytes or the end of the file; `got` tells how many came.
int readAll(int fd, std::uint8_t* into, std::size_t count, std::uint64_t at, std::size_t& got) {
  got = 0;
  while (got < count) {
    const ssize_t done = ::pread(fd, into + got, count - got, static_cast<off_t>(at + got));
    if (done < 0) {
      if (errno == EINTR) continue;
      return errorNumber(errno, Doing::Reading);
    }
    if (done == 0) break;
    got += static_cast<std::size_t>(done);
  }
  return 0;
}

class OpenFile final : public BufferedFile {
 public:
  int fd = -1;
  // Whether the bytes read are dropped from the cache behind the reads (a file read once that was not
  // in the cache when it was opened).
  bool dropBehind = false;

 protected:
  int readFromFile(std::uint8_t* into, std::size_t count, std::uint64_t at, std::size_t& got) override {
    const int error = readAll(fd, into, count, at, got);
#if defined(POSIX_FADV_DONTNEED) && !defined(QUORVEX_PLAIN_POSIX)
    // Only a hint: a failure leaves the pages in the cache, which costs time, never a byte.
    if (error == 0 && dropBehind && got > 0) {
      ::posix_fadvise(fd, static_cast<off_t>(at), static_cast<off_t>(got), POSIX_FADV_DONTNEED);
    }
#endif
    return error;
  }
  int writeToFile(const std::uint8_t* bytes, std::size_t count, std::uint64_t at) override {
    return writeAll(fd, bytes, count, at);
  }
};

// Whether the start of the file behind `fd` is in the page cache: a read that may not wait for the
// disk (RWF_NOWAIT) gives its bytes only then. Where the system cannot ask, a file counts as cached,
// and nothing is dropped.
bool cachedAtStart([[maybe_unused]] int fd) {
#if defined(RWF_NOWAIT) && !defined(QUORVEX_PLAIN_POSIX)
  std::uint8_t probe[512];
  struct iovec into {probe, sizeof probe};
  for (;;) {
    if (::preadv2(fd, &into, 1, 0, RWF_NOWAIT) >= 0) return true;
    if (errno == EINTR) continue;
    return errno != EAGAIN;
  }
#else
  return true;
#endif
}

// What a file system answers when it has no such operation: the caller then goes on without it.
[[maybe_unused]] bool notSupported(int error) {
  return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == ESPIPE;
}

// Gives the system a hint for a range of an open file; the hint thread calls it.
int giveHint(Hint hint, [[maybe_unused]] int fd, [[maybe_unused]] std::uint64_t offset,
             [[maybe_unused]] std::uint64_t length) {
  switch (hint) {
    case Hint::Writeback:
#if defined(SYNC_FILE_RANGE_WRITE) && !defined(QUORVEX_PLAIN_POSIX)
      for (;;) {
        if (::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE) ==
            0) {
          return 0;
        }
        if (errno == EINTR) continue;
        return notSupported(errno) ? 0 : errorNumber(errno, Doing::Writing);
      }
#else
      return 0;
#endif
    case Hint::Drop:
#if defined(POSIX_FADV_DONTNEED) && !defined(QUORVEX_PLAIN_POSIX)
      if (const int error = ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                                            POSIX_FADV_DONTNEED);
          error != 0 && !notSupported(error)) {
        return errorNumber(error, Doing::Reading);
      }
#endif
      return 0;
  }
  return 0;
}

}  // namespace

// Takes away a file the run made at `place` and the handler was told of by its host path `path`, as
// one.
void eraseMade(const Place& place, const std::string& path) {
  const ConsoleSignalsHeldBack held;
  ::unlinkat(place.at, place.c(), 0);
  interrupted_run::forget(path);
}

struct RealDisk::State {
  std::string base;  // the game directory; "" for the current one
  // The user the program was started as: links are judged for that user's files, also once the run
  // works with a game user's rights.
  uid_t startedAs = ::geteuid();
  // Declared before the files, so that it is still there when they are closed.
  HintThread hints{giveHint};
  std::string outside;  // the outside directory as placed, "" before it is
  std::map<FileHandle, OpenFile> handles;
  FileHandle nextHandle = 1;
  // Temporary files made beside the file that a link leads to, outside the directory their name
  // says: the directory each was made in, by folded name.
  std::map<std::string, std::string> placements;

  // The file each name led to when the run first found one there (its device and inode), kept up to
  // date by the run's own creations, renames, second names and erasures: an open, or a second name
  // of a file, finds the very file the look judged, never one put under the name since (an entry of
  // another letter case that an exact match now finds first included).
  struct Identity {
    dev_t device;
    ino_t inode;
  };
  mutable std::map<std::string, Identity> seen;

  // Whether `info`, the regular file `name` leads to now, is the one first found under it. The
  // first find of a name is the one the later ones are held to.
  bool asFirstSeen(std::string_view name, const struct stat& info) const {
    const auto [kept, first] = seen.try_emplace(std::string(name), Identity{info.st_dev, info.st_ino});
    return first || (kept->second.device == info.st_dev && kept->second.inode == info.st_ino);
  }
  // The run itself put the file `info` tells of under `name`.
  void nowUnder(std::string_view name, const struct stat& info) {
    forgetSeen(name);
    seen.emplace(std::string(name), Identity{info.st_dev, info.st_ino});
  }
  // The run itself moved the file `moved` tells of from `from` to `to`.
  void renamed(std::string_view from, std::string_view to, const struct stat& moved) {
    forgetSeen(from);
    nowUnder(to, moved);
  }
  // The names at `name` and below it (`name` and a backslash) lead to no file the run knows of now,
  // in every spelling: the others may have led to the same file.
  void forgetSeen(std::string_view name) {
    const std::string folded = foldedName(name);
    for (auto it = seen.begin(); it != seen.end();) {
      const std::string each = foldedName(it->first);
      const bool below = each.size() > folded.size() && each.starts_with(folded) && each[folded.size()] == '\\';
      it = each == folded || below ? seen.erase(it) : std::next(it);
    }
  }

  OpenFile* handle(FileHandle h) {
    auto it = handles.find(h);
    return it == handles.end() ? nullptr : &it->second;
  }

  FileHandle add(int fd, bool writable) {
    const FileHandle h = nextHandle++;
    OpenFile file;
    file.fd = fd;
    file.writable = writable;
    handles.emplace(h, std::move(file));
    return h;
  }

  // The host path of the outside directory: as placed, below the game directory when relative.
  std::string outsidePath() const {
    if (outside.front() == '/') return outside;
    return join(base, outside);
  }

  // The directories held open from the first look at them to the end of the run, by the folded game
  // name that leads to them ("" the game directory, "data", ":" the outside directory, ":\\data"): a
  // name below one is looked up relative to its handle, so that a directory put in its place, or a
  // link, after the look leads no change elsewhere. The commit looks at each directory by its name
  // ("DATA\\") and finds out when it is no longer the one held.
  struct Held {
    int fd;
    std::string path;  // its host path when it was first looked at
  };
  mutable std::map<std::string, Held> held;

  // The place of the directory held under `key`, holding the one at `path` (reached from `from`) first
  // when none is: its handle, where it opens as the directory `looked` (when given) found; else its
  // host path, as before any was held.
  Place holding(const std::string& key, const Place& from, const std::string& path,
                const struct stat* looked, bool follow) const {
    if (auto it = held.find(key); it != held.end()) return {it->second.fd, "."};
    const int fd = ::openat(from.at, from.c(), kDirectoryHandle | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return pathPlace(path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) ||
        (looked != nullptr && (info.st_dev != looked->st_dev || info.st_ino != looked->st_ino))) {
      ::close(fd);
      return pathPlace(path);
    }
    held.emplace(key, Held{fd, path});
    return {fd, "."};
  }

  // Lets go of the directory held under `key` and of those below it: it was removed.
  void letGo(const std::string& key) const {
    for (auto it = held.begin(); it != held.end();) {
      if (it->first == key || (it->first.starts_with(key) && it->first.size() > key.size() &&
                               (key.empty() || it->first[key.size()] == '\\'))) {
        ::close(it->second.fd);
        it = held.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Without `followLast`, a last component that is a symbolic link is found as the link itself. A
  // regular file found under a name for the first time is the one later opens are held to.
  Found find(std::string_view name, bool followLast = true) const {
    Found result = lookUp(name, followLast);
    if (result.error == 0 && result.exists && S_ISREG(result.info.st_mode) && !result.throughRefusedLink) {
      asFirstSeen(name, result.info);
    }
    return result;
  }

  Found lookUp(std::string_view name, bool followLast) const {
    Found result;
    if (name.empty()) {
      result.error = kFileNotFound;
      return result;
    }
    if (auto placed = placements.find(foldedName(name)); placed != placements.end()) {
      result.error = findEntry(pathPlace(placed->second), placed->second, leafOf(name), result, followLast);
      return result;
    }
    std::string directory = base;
    std::string key;
    Place folder;
    const bool outsideTree = isOutsideName(name);
    if (outsideTree) {
      if (outside.empty()) {
        result.error = kPathNotFound;
        return result;
      }
      directory = outsidePath();
      if (name.size() == kOutside.size()) {  // the outside directory itself, as its path leads now
        result.directory = directoryOf(directory);
        result.path = directory;
        result.entry = {AT_FDCWD, directory};
        result.folder = pathPlace(result.directory);
        result.exists = statAt(result.entry, result.info, followLast) == 0;
        if (!result.exists && errno != ENOENT) result.error = errorNumber(errno, Doing::Naming);
        return result;
      }
      name.remove_prefix(kOutside.size() + 1);
      key = std::string(kOutside);
      folder = holding(key, {AT_FDCWD, directory}, directory, nullptr, /*follow=*/true);
    } else {
      folder = holding(key, pathPlace(base), base, nullptr, /*follow=*/true);
    }
    // The directory a name that ends in a backslash names, as its name in the directory above leads
    // now (the game directory or the outside directory itself for none).
    Place way{AT_FDCWD, listable(directory)};
    bool wayFollowed = true;
    std::size_t from = 0;
    while (true) {
      const std::size_t cut = name.find('\\', from);
      const std::string_view component = name.substr(from, cut == std::string_view::npos ? cut : cut - from);
      // A game name has no part that the host would take for a path of its own.
      if (component.find('/') != std::string_view::npos || component == "." || component == "..") {
        result.error = kPathNotFound;
        return result;
      }
      if (cut == std::string_view::npos) {
        if (component.empty()) {  // "DATA\\" names the directory itself
          result.directory = directory;
          result.folder = folder;
          result.path = listable(directory);
          result.entry = way;
          result.exists = statAt(way, result.info, wayFollowed) == 0;
          // A directory held that its name no longer leads to is one that changed since the look.
          if (struct stat kept {}; result.exists && folder.at != AT_FDCWD && ::fstat(folder.at, &kept) == 0 &&
                                   (kept.st_dev != result.info.st_dev || kept.st_ino != result.info.st_ino)) {
            result.error = kPathNotFound;
          }
          return result;
        }
        result.error = findEntry(folder, directory, component, result, followLast);
        return result;
      }
      // A directory on the way: it must be there and be a directory.
      if (component.empty()) {
        result.error = kPathNotFound;
        return result;
      }
      key += (key.empty() ? "" : "\\") + foldedName(component);
      // A directory held since the first look is the one the run goes through, whatever its name
      // leads to now: it was judged then, and what the name leads to is the commit's to compare.
      if (auto kept = held.find(key); kept != held.end() && !result.throughRefusedLink) {
        const std::string& path = kept->second.path;
        const std::size_t slash = path.rfind('/');
        way = placeIn(folder, directory, slash == std::string::npos ? path : path.substr(slash + 1));
        wayFollowed = !outsideTree;
        folder = {kept->second.fd, "."};
        directory = path;
        from = cut + 1;
        continue;
      }
      Found step;
      // Below the outside directory (a backup), a link on the way is no directory of its tree.
      if (int error = findEntry(folder, directory, component, step, /*follow=*/!outsideTree); error != 0) {
        result.error = error == kFileNotFound ? kPathNotFound : error;
        return result;
      }
      if (!step.exists || !S_ISDIR(step.info.st_mode)) {
        result.error = kPathNotFound;
        return result;
      }
      // A link on the way that the run may not follow is looked through by its path, for the look to
      // name it, and never held: nothing is changed through it.
      bool refused = false;
      if (struct stat link {}; !outsideTree && statAt(step.entry, link, /*follow=*/false) == 0 && S_ISLNK(link.st_mode)) {
        LinkLook look;
        refused = judgeLinkChain(step.path, startedAs, look) != 0 || !look.followed;
      }
      way = step.entry;
      wayFollowed = !outsideTree;
      if (refused || result.throughRefusedLink) {
        result.throughRefusedLink = true;
        folder = pathPlace(step.path);
      } else {
        folder = holding(key, step.entry, step.path, &step.info, /*follow=*/!outsideTree);
      }
      directory = step.path;
      from = cut + 1;
    }
  }

  // The directory of the file that `replacing` leads to through one or more symbolic links, when
  // that is another directory than `own`; "" when it is not a link, leads nowhere that can be
  // looked at, or stays in `own`.
  std::string linkedDirectory(std::string_view replacing, const Place& own) const {
    if (replacing.empty()) return "";
    const Found link = find(replacing, /*followLast=*/false);
    if (link.error != 0 || !link.exists || !S_ISLNK(link.info.st_mode)) return "";
    std::string final;
    if (resolveLinks(link.path, final) != 0) return "";
    const std::string directory = directoryOf(final);
    struct stat info {};
    if (::stat(listable(directory).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
    return sameDirectory(pathPlace(directory), own) ? "" : directory;
  }

  Found placedAs(std::string_view name, std::string_view replacing) const;

  // The file a rename of `from` to `to` moves: `from` itself (a link under its name is not a file
  // this disk made), or, with `placedToo` and no such file, the temporary file an earlier run made
  // beside the file a link under `to` leads to. 0, or the error number (for a name that is no
  // regular file's too).
  int renameSource(std::string_view from, std::string_view to, bool placedToo, Found& source) const {
    source = find(from, /*followLast=*/false);
    if (source.error == 0 && !source.exists && placedToo) {
      if (const Found placed = placedAs(from, to); placed.error == 0 && placed.exists) source = placed;
    }
    if (source.error != 0) return source.error;
    if (!source.exists) return kFileNotFound;
    if (!S_ISREG(source.info.st_mode) || source.throughRefusedLink) return kAccessDenied;
    return 0;
  }
};

RealDisk::RealDisk(std::string root) : state_(std::make_unique<State>()) {
  if (root == "." || root == "./") root.clear();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  state_->base = std::move(root);
}

RealDisk::~RealDisk() {
  for (const auto& [key, kept] : state_->held) ::close(kept.fd);
  for (auto& [handle, file] : state_->handles) {
    file.flushPending();
    state_->hints.settle(file.fd);
    ::close(file.fd);
  }
}

int RealDisk::hostPath(std::string_view name, std::string& path) const {
  const Found found = state_->find(name);
  path = found.path;
  if (found.error != 0) return found.error;
  return found.exists ? 0 : kFileNotFound;
}

int RealDisk::open(std::string_view name, OpenMode mode, FileHandle& handle) {
  handle = kNotOpen;
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  // Only a regular file opens (a directory or a pipe would not read as a file, and a pipe could
  // block the open).
  if (!S_ISREG(found.info.st_mode)) return kAccessDenied;
  // A file put under the name since the run first found one there is not the file the look judged.
  if (!state_->asFirstSeen(name, found.info)) return kAccessDenied;
  const bool writable = mode == OpenMode::ReadWrite;
  if (writable && (readOnly(found.info) || found.throughRefusedLink)) return kAccessDenied;
  // A file of the outside directory (a backup) is read only as the regular file it is there: a
  // link in a backup is no file of the game's.
  int error = 0;
  const int fd = openLookedAt(found.entry, writable ? O_RDWR : O_RDONLY, found.info, !isOutsideName(name), error);
  if (fd < 0) return error < 0 ? errorNumber(-error, Doing::Naming) : error;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || (writable && readOnly(info))) {
    ::close(fd);
    return kAccessDenied;
  }
  handle = state_->add(fd, writable);
  if (mode == OpenMode::ReadOnce) state_->handle(handle)->dropBehind = !cachedAtStart(fd);
  return 0;
}

int RealDisk::create(std::string_view name, std::string_view replacing, FileHandle& handle) {
  handle = kNotOpen;
  state_->placements.erase(foldedName(name));  // decided anew below
  Found found = state_->find(name, /*followLast=*/false);
  if (found.error != 0) return found.error;
  // A replaced file that lies behind a link in another directory gets its temporary file beside it,
  // so that the rename replaces it in one step, in its own directory.
  if (const std::string beside = state_->linkedDirectory(replacing, found.folder); !beside.empty()) {
    state_->placements[foldedName(name)] = beside;
    found = state_->find(name, /*followLast=*/false);
    if (found.error != 0) return found.error;
  }
  // The file is made new, never opened through what is left under its name: a link or a hard link
  // left there must not lead the writes to a file outside the game. A leftover directory, or a
  // read-only file, keeps the name taken.
  if (found.throughRefusedLink) return kAccessDenied;
  if (found.exists) {
    if (S_ISDIR(found.info.st_mode)) return kAccessDenied;
    if (!S_ISLNK(found.info.st_mode) && readOnly(found.info)) return kAccessDenied;
  }
  // A read-only directory takes no new name and gives up none, for every user, as a read-only file
  // takes no writes.
  if (directoryReadOnly(found.folder)) return kAccessDenied;
  if (found.exists && ::unlinkat(found.entry.at, found.entry.c(), 0) != 0 && errno != ENOENT) {
    return errorNumber(errno, Doing::Naming);
  }
  int fd = -1;
  {
    // An interrupt before the file takes its name erases it: the handler knows of it as it is made.
    const ConsoleSignalsHeldBack held;
    fd = ::openat(found.entry.at, found.entry.c(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return errorNumber(errno, Doing::Naming);
    interrupted_run::remember(found.path);
  }
  // Private while it is written, whatever the umask: the umask can take bits away, not add the
  // owner's.
  struct stat info {};
  if (::fchmod(fd, 0600) != 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    eraseMade(found.entry, found.path);
    return kAccessDenied;
  }
  state_->nowUnder(name, info);
  handle = state_->add(fd, true);
  return 0;
}

int RealDisk::read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  OpenFile* file = state_->handle(handle);
  return file == nullptr ? kFileNotOpen : file->read(into, got);
}

int RealDisk::write(FileHandle handle, std::span<const std::uint8_t> bytes) {
  OpenFile* file = state_->handle(handle);
  return file == nullptr ? kFileNotOpen : file->write(bytes);
}

int RealDisk::writeAt(FileHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  OpenFile* file = state_->handle(handle);
  return file == nullptr ? kFileNotOpen : file->writeAt(offset, bytes);
}

int RealDisk::reserve(FileHandle handle, std::uint64_t bytes) {
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  if (!file->writable) return kAccessDenied;
  if (bytes == 0) return 0;
  // A reservation that keeps the size is not held to the process's limit on file sizes, as a write
  // beyond it is; the limit is looked at here, so that a file it will stop fails before its first
  // record as on a full disk.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes > limit.rlim_cur) {
    return kDiskWriteFailed;
  }
#if defined(FALLOC_FL_KEEP_SIZE) && !defined(QUORVEX_PLAIN_POSIX)
  for (;;) {
    if (::fallocate(file->fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) == 0) return 0;
    if (errno == EINTR) continue;
    if (notSupported(errno)) return 0;
    return errorNumber(errno, Doing::Writing);
  }
#else
  // A system without a size-keeping reservation (it is Linux's) writes as ever.
  return 0;
#endif
}

int RealDisk::startWriteback(FileHandle handle, std::uint64_t offset, std::uint64_t length) {
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  if (!file->writable) return kAccessDenied;
  if (int error = file->flushPending(); error != 0) return error;
  if (length == 0) return 0;
#if defined(SYNC_FILE_RANGE_WRITE) && !defined(QUORVEX_PLAIN_POSIX)
  // The hint thread starts it, so that this thread goes on writing meanwhile.
  return state_->hints.queue(Hint::Writeback, file->fd, offset, length);
#else
  // Without a way to start the writeback of a range (Linux has one), the close's fsync does it all.
  static_cast<void>(offset);
  return 0;
#endif
}

int RealDisk::dropCache(FileHandle handle, std::uint64_t offset, std::uint64_t length) {
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  // A length of 0 would mean "to the end of the file" to the system.
  if (length == 0) return 0;
#if defined(POSIX_FADV_DONTNEED) && !defined(QUORVEX_PLAIN_POSIX)
  // The hint thread gives it, so that this thread does not wait for every processor to let go of the
  // pages. A failure changes nothing of the file.
  return state_->hints.queue(Hint::Drop, file->fd, offset, length);
#else
  // The hint is an option of POSIX that not every system has; without it the cache is the system's.
  static_cast<void>(offset);
  return 0;
#endif
}

int RealDisk::flush(FileHandle handle) {
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  return file->flushPending();
}

namespace {

// The status of an open file, its pending bytes handed to the system first.
int statOpen(OpenFile* file, struct stat& info) {
  if (file == nullptr) return kFileNotOpen;
  if (int error = file->flushPending(); error != 0) return error;
  if (::fstat(file->fd, &info) != 0) return errorNumber(errno, Doing::Reading);
  return 0;
}

}  // namespace

int RealDisk::size(FileHandle handle, std::uint64_t& bytes) {
  bytes = 0;
  struct stat info {};
  if (int error = statOpen(state_->handle(handle), info); error != 0) return error;
  bytes = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int RealDisk::allocated(FileHandle handle, std::uint64_t& bytes) {
  bytes = 0;
  struct stat info {};
  if (int error = statOpen(state_->handle(handle), info); error != 0) return error;
  bytes = static_cast<std::uint64_t>(info.st_blocks) * 512;
  return 0;
}

int RealDisk::seek(FileHandle handle, std::uint64_t position) {
  OpenFile* file = state_->handle(handle);
  return file == nullptr ? kFileNotOpen : file->seek(position);
}

int RealDisk::close(FileHandle handle) {
  auto it = state_->handles.find(handle);
  if (it == state_->handles.end()) return kFileNotOpen;
  OpenFile& file = it->second;
  int error = file.flushPending();
  // The hints queued for the file are given before its descriptor goes.
  if (const int writeback = state_->hints.settle(file.fd); writeback != 0 && error == 0) error = writeback;
  // A file that was written is made durable before it is reported closed.
  if (file.wrote && ::fsync(file.fd) != 0 && error == 0) {
    error = errno == EBADF ? kFileNotOpen : kDiskWriteFailed;
  }
  if (::close(file.fd) != 0 && errno != EINTR && error == 0) error = errorNumber(errno, Doing::Writing);
  state_->handles.erase(it);
  return error;
}

namespace {

// Whether the file system that holds the directory is mounted read-only.
bool fileSystemReadOnly(const Place& directory) {
  const int fd = openDirectory(directory);
  if (fd < 0) return false;
  struct statvfs fileSystem {};
  const bool readOnlyMount = ::fstatvfs(fd, &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY) != 0;
  ::close(fd);
  return readOnlyMount;
}

// Whether the process, with its own (effective) rights, may add names to and remove names from the
// directory: it may write and search it, and where the directory is sticky (as /tmp is) it owns the
// entry `owner` names or the directory, or is root.
int directoryTakesNames(const Place& directory, const struct stat* entry) {
  if (::faccessat(directory.at, directory.c(), W_OK | X_OK, AT_EACCESS) != 0) return kAccessDenied;
  struct stat info {};
  if (entry != nullptr && statAt(directory, info) == 0 && (info.st_mode & S_ISVTX) != 0) {
    const uid_t user = ::geteuid();
    if (user != 0 && entry->st_uid != user && info.st_uid != user) return kAccessDenied;
  }
  return 0;
}

// Whether the immutable or append-only attribute is set on what `place` names (Linux's chattr +i,
// +a), which keeps even root from changing it.
bool immutable(const Place& place) {
#if defined(__linux__) && !defined(QUORVEX_PLAIN_POSIX)
  const int fd = ::openat(place.at, place.c(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  int flags = 0;
  const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
  ::close(fd);
  return set;
#else
  (void)place;
  return false;
#endif
}

// A file can give up its name where it is a regular file, not read-only, not immutable or append-only
// (which keep root out too), in a directory that is none of these and takes names.
int erasable(const Found& found) {
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  if (!S_ISREG(found.info.st_mode) || readOnly(found.info) || found.throughRefusedLink ||
      directoryReadOnly(found.folder) || immutable(found.entry) || immutable(found.folder)) {
    return kAccessDenied;
  }
  return directoryTakesNames(found.folder, &found.info);
}

}  // namespace

int RealDisk::checkErasable(std::string_view name) { return erasable(state_->find(name)); }

namespace {

// The host name of a found file as the operator types it in the game's directory: its path below the
// game directory as it is on disk (each part differs from the game's name in letter case only, so it
// is plain ASCII); the game's own name with slashes where the file lies elsewhere.
std::string typedName(std::string_view name, const std::string& path, const std::string& base) {
  const std::string prefix = base.empty() ? std::string() : base + "/";
  if (!path.empty() && path.front() != '/' && prefix.empty()) return path;
  if (!prefix.empty() && path.starts_with(prefix)) return path.substr(prefix.size());
  std::string typed(name);
  std::replace(typed.begin(), typed.end(), '\\', '/');
  return typed;
}

}  // namespace

DenialCause RealDisk::whyDenied(std::string_view name) {
  const Found found = state_->find(name);
  if (found.error != 0 || !found.exists) return {};
  if (S_ISREG(found.info.st_mode) && !state_->asFirstSeen(name, found.info)) return {Denial::Changed, ""};
  if (isOutsideName(name)) return {};
  const std::string file = typedName(name, found.path, state_->base);
  const std::string directory =
      found.directory.empty() || found.directory == state_->base || name.find('\\') == std::string_view::npos
          ? std::string(".")
          : typedName(name.substr(0, name.rfind('\\')), found.directory, state_->base);
  if (fileSystemReadOnly(found.folder)) return {Denial::ReadOnlyFileSystem, ""};
  if (S_ISREG(found.info.st_mode) && immutable(found.entry)) return {Denial::Immutable, "chattr -i -a " + file};
  if (readOnly(found.info)) return {Denial::ReadOnlyFile, "chmod u+w " + file};
  if (directoryReadOnly(found.folder)) return {Denial::ReadOnlyDirectory, "chmod u+w " + directory};
  if (immutable(found.folder)) return {Denial::ImmutableDirectory, "chattr -i -a " + directory};
  if (directoryTakesNames(found.folder, &found.info) != 0) return {Denial::ClosedDirectory, ""};
  if (::faccessat(found.entry.at, found.entry.c(), R_OK | W_OK, AT_EACCESS) != 0) return {Denial::ClosedFile, ""};
  return {};
}

int RealDisk::checkWritable(std::string_view name) {
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  if (!S_ISREG(found.info.st_mode) || readOnly(found.info)) return kAccessDenied;
  if (::faccessat(found.entry.at, found.entry.c(), R_OK | W_OK, AT_EACCESS) != 0) {
    return errorNumber(errno, Doing::Naming);
  }
  return 0;
}

int RealDisk::erase(std::string_view name) {
  const Found found = state_->find(name);
  if (int error = erasable(found); error != 0) return error;
  {
    const ConsoleSignalsHeldBack held;
    if (::unlinkat(found.entry.at, found.entry.c(), 0) != 0) return errorNumber(errno, Doing::Naming);
    interrupted_run::forget(found.path);
  }
  state_->forgetSeen(name);
  // Gone for good before the caller goes on: a commit that removes its record after its last step
  // must not find a step undone after a power cut.
  return syncDirectory(found.folder);
}

namespace {

// Renames without ever replacing an existing `to`: renameat2 where the file system has it, else a
// hard link (which fails on a taken name) and the removal of the old name, else a check and a rename.
int renameNoReplace(const Place& from, const Place& to) {
#if defined(RENAME_NOREPLACE) && !defined(QUORVEX_PLAIN_POSIX)
  if (::renameat2(from.at, from.c(), to.at, to.c(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errorNumber(errno, Doing::Naming);
#endif
  if (::linkat(from.at, from.c(), to.at, to.c(), 0) == 0) {
    if (::unlinkat(from.at, from.c(), 0) == 0) return 0;
    const int error = errno;
    ::unlinkat(to.at, to.c(), 0);
    return errorNumber(error, Doing::Naming);
  }
  if (errno == EEXIST) return kAccessDenied;
  struct stat info {};
  if (statAt(to, info, /*follow=*/false) == 0) return kAccessDenied;
  if (::renameat(from.at, from.c(), to.at, to.c()) != 0) return errorNumber(errno, Doing::Naming);
  return 0;
}

// The file that a rename onto `target` replaces, and its directory: the target itself, or the file
// that a link under its name leads to (by its host path: a link the look judged). 0, or the error
// number of following the link.
int replacedThrough(const Found& target, Place& final, Place& finalDirectory) {
  final = target.entry;
  finalDirectory = target.folder;
  if (target.exists && S_ISLNK(target.info.st_mode)) {
    std::string path;
    if (const int error = resolveLinks(target.path, path); error != 0) return error;
    final = {AT_FDCWD, path};
    finalDirectory = pathPlace(directoryOf(path));
  }
  return 0;
}

}  // namespace

int RealDisk::rename(std::string_view from, std::string_view to, bool replace) {
  Found source;
  if (const int error = state_->renameSource(from, to, /*placedToo=*/replace, source); error != 0) return error;
  const Found target = state_->find(to, /*followLast=*/false);
  if (target.error != 0) return target.error;
  if (target.throughRefusedLink) return kAccessDenied;
  if (!replace) {
    if (target.exists) return kAccessDenied;
    if (directoryReadOnly(source.folder) || directoryReadOnly(target.folder)) return kAccessDenied;
    // The file takes a name that nothing had: it gets the mode of a file made there now.
    if (int error = takeOverAttributes(source.entry, nullptr, target.folder); error != 0) return error;
    {
      const ConsoleSignalsHeldBack held;
      if (int error = renameNoReplace(source.entry, target.entry); error != 0) return error;
      interrupted_run::forget(source.path);
    }
    state_->renamed(from, to, source.info);
    return syncDirectories(target.folder, source.folder, sameDirectory(source.folder, target.folder));
  }
  // A link keeps its link: the file it leads to is the one replaced.
  Place final;
  Place finalDirectory;
  if (const int error = replacedThrough(target, final, finalDirectory); error != 0) return error;
  struct stat replaced {};
  const bool replacing = statAt(final, replaced, /*follow=*/false) == 0;
  if (replacing && S_ISDIR(replaced.st_mode)) return kAccessDenied;
  if (directoryReadOnly(source.folder) || directoryReadOnly(finalDirectory)) return kAccessDenied;
  if (int error = takeOverAttributes(source.entry, replacing ? &replaced : nullptr, finalDirectory); error != 0) {
    return error;
  }
  {
    const ConsoleSignalsHeldBack held;
    if (::renameat(source.entry.at, source.entry.c(), final.at, final.c()) != 0) return errorNumber(errno, Doing::Naming);
    interrupted_run::forget(source.path);
  }
  state_->renamed(from, to, source.info);
  return syncDirectories(finalDirectory, source.folder, sameDirectory(source.folder, finalDirectory));
}

// Where create(name, replacing) would make the file: the name as written, or, for a replaced file
// behind a link in another directory, the same name beside the file the link leads to.
Found RealDisk::State::placedAs(std::string_view name, std::string_view replacing) const {
  Found found = find(name, /*followLast=*/false);
  if (found.error != 0) return found;
  const std::string beside = linkedDirectory(replacing, found.folder);
  if (beside.empty()) return found;
  Found placed;
  placed.error = findEntry(pathPlace(beside), beside, leafOf(name), placed, /*follow=*/false);
  return placed;
}

int RealDisk::checkCreatable(std::string_view name, std::string_view replacing) {
  const Found found = state_->placedAs(name, replacing);
  if (found.error != 0) return found.error;
  // A name that is taken by a leftover must be given up first, as create gives it up: a read-only file
  // or a directory is not given up; a link is, whatever it leads to.
  if (found.exists && (S_ISDIR(found.info.st_mode) || (!S_ISLNK(found.info.st_mode) && readOnly(found.info)))) {
    return kAccessDenied;
  }
  // An immutable directory takes no new name, an append-only one gives none up to a rename.
  if (directoryReadOnly(found.folder) || immutable(found.folder)) return kAccessDenied;
  // A leftover there is removed before the file is made: in a sticky directory that takes ownership.
  return directoryTakesNames(found.folder, found.exists ? &found.info : nullptr);
}

int RealDisk::roomTaken(std::string_view name, std::uint64_t& bytes, std::uint64_t& fileSystem) {
  bytes = fileSystem = 0;
  // The entry erase() removes: a link itself, not what it leads to.
  const Found found = state_->find(name, /*followLast=*/false);
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  struct stat directory {};
  if (statAt(found.folder, directory) != 0) return errorNumber(errno, Doing::Naming);
  bytes = static_cast<std::uint64_t>(found.info.st_blocks) * 512;
  fileSystem = static_cast<std::uint64_t>(directory.st_dev);
  return 0;
}

int RealDisk::lookAtLink(std::string_view name, LinkLook& look) {
  look = {};
  const Found found = state_->find(name, /*followLast=*/false);
  if (found.error != 0) return found.error;
  if (!found.exists || !S_ISLNK(found.info.st_mode)) return 0;
  return judgeLinkChain(found.path, state_->startedAs, look);
}

int RealDisk::lookAtFile(std::string_view name, FileFacts& facts) {
  facts = {};
  const Found found = state_->find(name, /*followLast=*/name == kOutside);
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  const struct stat& info = found.info;
  facts.kind = S_ISREG(info.st_mode)   ? FileFacts::Kind::File
               : S_ISDIR(info.st_mode) ? FileFacts::Kind::Directory
               : S_ISLNK(info.st_mode) ? FileFacts::Kind::Link
                                       : FileFacts::Kind::Other;
  facts.device = static_cast<std::uint64_t>(info.st_dev);
  facts.inode = static_cast<std::uint64_t>(info.st_ino);
  facts.links = static_cast<std::uint64_t>(info.st_nlink);
  facts.ownedByRunner = info.st_uid == ::geteuid() || info.st_uid == 0;
  facts.othersMayWrite = writableByOthers(info);
  facts.ownerKept = ::geteuid() == 0 || (info.st_uid == ::geteuid() && inOwnGroups(info.st_gid));
  facts.owner = userName(info.st_uid);
  return 0;
}

namespace {

// Whether the file system that holds `directory` lives in memory alone and is gone after a restart:
// a tmpfs or a ramfs (Linux's own way to tell; elsewhere a file system is taken to outlive one).
bool inMemoryOnly(const Place& directory) {
#if defined(__linux__) && !defined(QUORVEX_PLAIN_POSIX)
  constexpr decltype(statfs::f_type) kTmpfs = 0x01021994, kRamfs = static_cast<decltype(statfs::f_type)>(0x858458f6);
  struct statfs system {};
  if (directory.at == AT_FDCWD ? ::statfs(directory.c(), &system) != 0 : ::fstatfs(directory.at, &system) != 0) {
    return false;
  }
  return system.f_type == kTmpfs || system.f_type == kRamfs;
#else
  (void)directory;
  return false;
#endif
}

}  // namespace

int RealDisk::room(std::string_view name, std::string_view replacing, DiskRoom& room) {
  room = {};
  Found found = state_->placedAs(name, replacing);
  // Below the outside directory, before the directories on the way are made, the room is that of
  // the nearest one there.
  if (found.error != 0 && isOutsideName(name) && !state_->outside.empty()) {
    found.error = 0;
    found.directory = nearestDirectory(state_->outsidePath());
    found.folder = pathPlace(found.directory);
  }
  if (found.error != 0) return found.error;
  struct statvfs space {};
  const int fd = openDirectory(found.folder);
  if (fd < 0) return errorNumber(errno, Doing::Naming);
  const int asked = ::fstatvfs(fd, &space);
  const int error = errno;
  ::close(fd);
  if (asked != 0) return errorNumber(error, Doing::Naming);
  struct stat directory {};
  if (statAt(found.folder, directory) != 0) return errorNumber(errno, Doing::Naming);
  const std::uint64_t block = space.f_frsize != 0 ? space.f_frsize : space.f_bsize;
  room.freeBytes = static_cast<std::uint64_t>(space.f_bavail) * block;
  room.fileSystem = static_cast<std::uint64_t>(directory.st_dev);
  room.blockSize = block != 0 ? block : 1;
  // A file system that counts no inodes (f_files 0) takes files as its room allows.
  if (space.f_files != 0) room.freeFiles = static_cast<std::uint64_t>(space.f_favail);
  room.outlivesRestart = !inMemoryOnly(found.folder);
  return 0;
}

void RealDisk::placeOutside(std::string_view hostPath) {
  std::string path(hostPath);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  state_->outside = std::move(path);
  // A directory placed anew is held anew, at the first look at it.
  state_->letGo(std::string(kOutside));
  state_->forgetSeen(kOutside);
}

namespace {

// Whether the file system that holds `directory` keeps files under one name only: FAT and exFAT
// (Linux's own way to tell; elsewhere, and where it cannot be told, a file system is taken to have
// links, and a link that it refuses is made a copy).
bool withoutLinks(const Place& directory) {
#if defined(__linux__) && !defined(QUORVEX_PLAIN_POSIX)
  constexpr long kFat = 0x4d44;
  constexpr long kExFat = 0x2011BAB0;
  struct statfs system {};
  if (directory.at == AT_FDCWD ? ::statfs(directory.c(), &system) != 0 : ::fstatfs(directory.at, &system) != 0) {
    return false;
  }
  return system.f_type == kFat || system.f_type == kExFat;
#else
  static_cast<void>(directory);
  return false;
#endif
}

// Whether a file can get a second link in `directory`: the two are on one file system that has links.
bool linkable(const struct stat& file, const Place& directory) {
  struct stat info {};
  return statAt(directory, info) == 0 && info.st_dev == file.st_dev && !withoutLinks(directory);
}

// What link() answers where the file system cannot give the file another name there: the caller
// copies instead.
bool refusedAsLink(int error) {
  return error == EXDEV || error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK ||
         error == ENOSYS;
}

// Whether a link to the file at `file` can be made in `directory` (whose host path is
// `directoryPath`), where the device numbers say so: a bind mount of the same file system gives the
// same number and refuses a link across it all the same. Tried with a link under a name of its own
// there, taken away at once (and by an interrupt meanwhile); in a read-only directory, where that
// name is taken, or where the link fails for another cause, the numbers stand. The probe that a run
// stopped at once left, another link to this very file, is taken away first: no byte goes with it.
bool linkProbed(const Place& file, const Place& directory, const std::string& directoryPath) {
  // A read-only directory takes no name, not even for a moment.
  if (directoryReadOnly(directory)) return true;
  const Place probe = directory.at == AT_FDCWD ? Place{AT_FDCWD, join(directory.name, kLinkProbe)}
                                               : Place{directory.at, std::string(kLinkProbe)};
  const std::string probePath = join(directoryPath, kLinkProbe);
  if (struct stat left {}, probed {}; statAt(probe, left, /*follow=*/false) == 0 && S_ISREG(left.st_mode) &&
                                      statAt(file, probed) == 0 && left.st_dev == probed.st_dev &&
                                      left.st_ino == probed.st_ino) {
    ::unlinkat(probe.at, probe.c(), 0);
  }
  int error = 0;
  {
    const ConsoleSignalsHeldBack held;
    if (::linkat(file.at, file.c(), probe.at, probe.c(), AT_SYMLINK_FOLLOW) == 0) {
      interrupted_run::remember(probePath);
    } else {
      error = errno;
    }
  }
  if (error == 0) {
    eraseMade(probe, probePath);
    return true;
  }
  return !refusedAsLink(error);
}

// Gives the copy behind `fd` what the file it copies has: the owner and group where the process may
// set them (as takeOverAttributes does), the permission bits, and the times it was read and changed.
int takeOverStamp(int fd, const struct stat& file) {
  if (::fchown(fd, file.st_uid, file.st_gid) != 0) {
    if (errno != EPERM) return errorNumber(errno, Doing::Naming);
    if (::fchown(fd, static_cast<uid_t>(-1), file.st_gid) != 0 && errno != EPERM) {
      return errorNumber(errno, Doing::Naming);
    }
  }
  if (::fchmod(fd, file.st_mode & 07777) != 0) return errorNumber(errno, Doing::Naming);
  const struct timespec times[2] = {file.st_atim, file.st_mtim};
  if (::futimens(fd, times) != 0) return errorNumber(errno, Doing::Naming);
  return 0;
}

// Copies the bytes of `from`, the file a look found as `looked`, into `to`, made new, with its stamp;
// durable when it gives 0, gone when it does not.
// `toPath` is the host path of `to`, by which an interrupt erases it.
int copyFile(const Place& from, const struct stat& looked, bool follow, const Place& to, const std::string& toPath) {
  int opened = 0;
  const int in = openLookedAt(from, O_RDONLY, looked, follow, opened);
  if (in < 0) return opened < 0 ? errorNumber(-opened, Doing::Naming) : opened;
  struct stat file {};
  if (::fstat(in, &file) != 0) {
    ::close(in);
    return kAccessDenied;
  }
  int out = -1;
  {
    // An interrupt erases the copy from the moment it is there.
    const ConsoleSignalsHeldBack held;
    out = ::openat(to.at, to.c(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (out >= 0) interrupted_run::remember(toPath);
  }
  if (out < 0) {
    const int error = errorNumber(errno, Doing::Naming);
    ::close(in);
    return error;
  }
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::vector<std::uint8_t> buffer(kChunk);
  int error = 0;
  for (std::uint64_t at = 0; error == 0;) {
    std::size_t got = 0;
    error = readAll(in, buffer.data(), buffer.size(), at, got);
    if (error != 0 || got == 0) break;
    error = writeAll(out, buffer.data(), got, at);
    at += got;
  }
  if (error == 0) error = takeOverStamp(out, file);
  if (error == 0 && ::fsync(out) != 0) error = kDiskWriteFailed;
  if (::close(out) != 0 && error == 0) error = errorNumber(errno, Doing::Writing);
  ::close(in);
  if (error != 0) eraseMade(to, toPath);
  return error;
}

}  // namespace

int RealDisk::duplicate(std::string_view from, std::string_view to, std::string_view replacing, bool mayLink,
                        Duplication& made) {
  made = Duplication::Copy;
  const Found source = state_->find(from);
  if (source.error != 0) return source.error;
  if (!source.exists) return kFileNotFound;
  // The second name is the file's the look judged, or none: one put under the name since is not it.
  if (!S_ISREG(source.info.st_mode) || !state_->asFirstSeen(from, source.info)) return kAccessDenied;
  // Beside the file a link under `replacing` leads to, as create() would make it.
  state_->placements.erase(foldedName(to));
  Found target = state_->find(to, /*followLast=*/false);
  if (target.error != 0) return target.error;
  if (const std::string beside = state_->linkedDirectory(replacing, target.folder); !beside.empty()) {
    state_->placements[foldedName(to)] = beside;
    target = state_->find(to, /*followLast=*/false);
    if (target.error != 0) return target.error;
  }
  if (target.exists || target.throughRefusedLink) return kAccessDenied;
  if (directoryReadOnly(target.folder)) return kAccessDenied;
  if (mayLink && linkable(source.info, target.folder)) {
    // The second name of the file itself, whatever link leads to it: no byte is copied. The file
    // linked must be the one looked at, as an open checks it.
    bool linked = false;
    int linkError = 0;
    {
      // An interrupt before the commit takes the second name away again from the moment it is there.
      const ConsoleSignalsHeldBack held;
      linked = ::linkat(source.entry.at, source.entry.c(), target.entry.at, target.entry.c(), AT_SYMLINK_FOLLOW) == 0;
      if (linked) {
        interrupted_run::remember(target.path);
      } else {
        linkError = errno;
      }
    }
    if (linked) {
      struct stat secondName {};
      if (statAt(target.entry, secondName, /*follow=*/false) != 0 || secondName.st_dev != source.info.st_dev ||
          secondName.st_ino != source.info.st_ino) {
        eraseMade(target.entry, target.path);
        return kAccessDenied;
      }
      state_->nowUnder(to, secondName);
      made = Duplication::Link;
      return syncDirectory(target.folder);
    }
    if (!refusedAsLink(linkError)) return errorNumber(linkError, Doing::Naming);
  }
  if (int error = copyFile(source.entry, source.info, !isOutsideName(from), target.entry, target.path); error != 0) {
    return error;
  }
  if (struct stat copy {}; statAt(target.entry, copy, /*follow=*/false) == 0) state_->nowUnder(to, copy);
  return syncDirectory(target.folder);
}

int RealDisk::checkDuplicate(std::string_view from, std::string_view to, Duplication& way) {
  way = Duplication::Copy;
  const Found source = state_->find(from);
  if (source.error != 0) return source.error;
  if (!source.exists) return kFileNotFound;
  if (!S_ISREG(source.info.st_mode)) return kAccessDenied;
  // Where the directories on the way are not made yet, the nearest that is there tells.
  const Found target = state_->find(to, /*followLast=*/false);
  const std::string directoryPath = target.error == 0 ? target.directory
                                    : nearestDirectory(isOutsideName(to) && !state_->outside.empty()
                                                           ? state_->outsidePath()
                                                           : state_->base);
  const Place directory = target.error == 0 ? target.folder : pathPlace(directoryPath);
  if (linkable(source.info, directory) && linkProbed(source.entry, directory, directoryPath)) {
    way = Duplication::Link;
    return 0;
  }
  if (::faccessat(source.entry.at, source.entry.c(), R_OK, AT_EACCESS) != 0) return errorNumber(errno, Doing::Naming);
  return 0;
}

int RealDisk::makeDirectory(std::string_view name) {
  const Found found = state_->find(name, /*followLast=*/false);
  if (found.error != 0) return found.error;
  if (found.exists || found.throughRefusedLink) return kAccessDenied;
  struct stat parent {};
  if (statAt(found.folder, parent) != 0 || !S_ISDIR(parent.st_mode)) return kPathNotFound;
  if (readOnly(parent)) return kAccessDenied;
  {
    const ConsoleSignalsHeldBack held;
    if (::mkdirat(found.entry.at, found.entry.c(), 0777) != 0) return errorNumber(errno, Doing::Naming);
    interrupted_run::rememberDirectory(found.path);
  }
  const int synced = syncDirectory(found.folder);
  // Held from now on as the directory just made: one put under its name after this is no part of
  // the run.
  state_->letGo(foldedName(name));
  if (state_->holding(foldedName(name), found.entry, found.path, nullptr, /*follow=*/false).at == AT_FDCWD) {
    return kAccessDenied;
  }
  return synced;
}

int RealDisk::removeDirectory(std::string_view name) {
  const Found found = state_->find(name, /*followLast=*/false);
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  if (!S_ISDIR(found.info.st_mode) || found.throughRefusedLink || directoryReadOnly(found.folder)) {
    return kAccessDenied;
  }
  {
    const ConsoleSignalsHeldBack held;
    if (::unlinkat(found.entry.at, found.entry.c(), AT_REMOVEDIR) != 0) return errorNumber(errno, Doing::Naming);
    interrupted_run::forgetDirectory(found.path);
  }
  state_->letGo(foldedName(name));
  state_->forgetSeen(name);
  return syncDirectory(found.folder);
}

int RealDisk::countEntries(std::string_view name, std::uint64_t& entries) {
  entries = 0;
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  if (!found.exists) {
    struct stat parent {};
    const bool above = statAt(found.folder, parent) == 0 && S_ISDIR(parent.st_mode);
    return above ? kFileNotFound : kPathNotFound;
  }
  if (!S_ISDIR(found.info.st_mode)) return kAccessDenied;
  DIR* listing = nullptr;
  if (int error = openListing(found.entry, listing); error != 0) return error;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entryName(entry->d_name);
    if (entryName != "." && entryName != "..") ++entries;
  }
  ::closedir(listing);
  return 0;
}

int RealDisk::renameAsIs(std::string_view from, std::string_view to) {
  Found source;
  if (const int error = state_->renameSource(from, to, /*placedToo=*/true, source); error != 0) return error;
  const Found target = state_->find(to, /*followLast=*/false);
  if (target.error != 0) return target.error;
  if (target.throughRefusedLink) return kAccessDenied;
  // A link keeps its link: the file it leads to is the one replaced.
  Place final;
  Place finalDirectory;
  if (const int error = replacedThrough(target, final, finalDirectory); error != 0) return error;
  struct stat replaced {};
  if (statAt(final, replaced, /*follow=*/false) == 0 && S_ISDIR(replaced.st_mode)) return kAccessDenied;
  if (directoryReadOnly(source.folder) || directoryReadOnly(finalDirectory)) return kAccessDenied;
  {
    const ConsoleSignalsHeldBack held;
    if (::renameat(source.entry.at, source.entry.c(), final.at, final.c()) != 0) return errorNumber(errno, Doing::Naming);
    interrupted_run::forget(source.path);
  }
  state_->renamed(from, to, source.info);
  return syncDirectories(finalDirectory, source.folder, sameDirectory(source.folder, finalDirectory));
}

int RealDisk::makeNameDurable(std::string_view name) {
  const Found found = state_->find(name, /*followLast=*/false);
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  return syncDirectory(found.folder);
}

}  // namespace quorvex
