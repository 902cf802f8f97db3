#include "toolkit/real_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace quorvex {

namespace {

// One buffer per open file, for read-ahead and write-behind, so that a record-by-record pass costs a
// system call per buffer rather than per record.
constexpr std::size_t kBufferSize = 256 * 1024;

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
bool directoryReadOnly(const std::string& directory) {
  struct stat info {};
  return ::stat(listable(directory).c_str(), &info) == 0 && readOnly(info);
}

// Where a DOS name leads on the host.
struct Found {
  int error = 0;
  std::string directory;  // the directory it lies in ("" for the current one)
  std::string path;       // the entry as it is on disk, or as written when it is not there
  bool exists = false;
  struct stat info {};  // when it exists
};

// Looks `name` up among the entries of `directory`: the exact name first, else the first entry (in
// byte order) that differs from it only in letter case. Gives 0 with `exists` false when there is
// none, or the error number of a failed look.
int findEntry(const std::string& directory, std::string_view name, std::string& found, struct stat& info,
              bool& exists) {
  exists = false;
  found = join(directory, name);
  if (::stat(found.c_str(), &info) == 0) {
    exists = true;
    return 0;
  }
  if (errno != ENOENT) return errorNumber(errno, Doing::Naming);
  DIR* listing = ::opendir(listable(directory).c_str());
  if (listing == nullptr) return errorNumber(errno, Doing::Naming);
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
  if (any && ::stat(join(directory, best).c_str(), &info) == 0) {
    found = join(directory, best);
    exists = true;
  }
  return 0;
}

void syncDirectory(const std::string& directory) {
  const int fd = ::open(listable(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // a failure here cannot be helped: the rename itself is done
  ::close(fd);
}

struct OpenFile {
  int fd = -1;
  bool writable = false;
  bool wrote = false;
  std::uint64_t position = 0;
  // The buffer holds either bytes read ahead from the file at [start, start + length), or bytes
  // written but not yet handed to the system, which belong at [start, start + length).
  enum class Holds { Nothing, ReadAhead, PendingWrites };
  Holds holds = Holds::Nothing;
  std::uint64_t start = 0;
  std::size_t length = 0;
  std::vector<std::uint8_t> buffer;  // kBufferSize once used
  // Written bytes below this offset have been handed to the disk's writeback already.
  std::uint64_t writebackStarted = 0;

  void useBuffer() {
    if (buffer.empty()) buffer.resize(kBufferSize);
  }
};

int writeAll(int fd, const std::uint8_t* bytes, std::size_t count, std::uint64_t at) {
  while (count > 0) {
    const ssize_t done = ::pwrite(fd, bytes, count, static_cast<off_t>(at));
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

// How much newly written data makes the disk start writing it back.
constexpr std::uint64_t kWritebackStep = 2u << 20;

// Asks the disk to start writing back what was written so far, without waiting for it, so that the
// disk works while the pass converts and the sync at the close has only the tail left. Its outcome
// is not looked at: the sync at the close reports every failure.
void startWriteback(OpenFile& file, std::uint64_t end) {
  if (end < file.writebackStarted + kWritebackStep) return;
  ::sync_file_range(file.fd, static_cast<off_t>(file.writebackStarted),
                    static_cast<off_t>(end - file.writebackStarted), SYNC_FILE_RANGE_WRITE);
  file.writebackStarted = end;
}

// Hands the pending writes to the system. The buffer is emptied even when that fails: the bytes are
// lost and the failure is reported once.
int flushPending(OpenFile& file) {
  if (file.holds != OpenFile::Holds::PendingWrites) return 0;
  const int error = writeAll(file.fd, file.buffer.data(), file.length, file.start);
  if (error == 0) startWriteback(file, file.start + file.length);
  file.holds = OpenFile::Holds::Nothing;
  file.length = 0;
  return error;
}

}  // namespace

struct RealDisk::State {
  std::string base;  // the game directory; "" for the current one
  std::map<FileHandle, OpenFile> handles;
  FileHandle nextHandle = 1;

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

  Found find(std::string_view name) const {
    Found result;
    if (name.empty()) {
      result.error = kFileNotFound;
      return result;
    }
    std::string directory = base;
    std::size_t from = 0;
    while (true) {
      const std::size_t cut = name.find('\\', from);
      const std::string_view component = name.substr(from, cut == std::string_view::npos ? cut : cut - from);
      if (cut == std::string_view::npos) {
        result.directory = directory;
        if (component.empty()) {  // "DATA\" names the directory itself
          result.path = listable(directory);
          result.exists = ::stat(result.path.c_str(), &result.info) == 0;
          return result;
        }
        result.error = findEntry(directory, component, result.path, result.info, result.exists);
        return result;
      }
      // A directory on the way: it must be there and be a directory.
      std::string path;
      struct stat info {};
      bool exists = false;
      if (component.empty()) {
        result.error = kPathNotFound;
        return result;
      }
      if (int error = findEntry(directory, component, path, info, exists); error != 0) {
        result.error = error == kFileNotFound ? kPathNotFound : error;
        return result;
      }
      if (!exists || !S_ISDIR(info.st_mode)) {
        result.error = kPathNotFound;
        return result;
      }
      directory = path;
      from = cut + 1;
    }
  }
};

RealDisk::RealDisk(std::string root) : state_(std::make_unique<State>()) {
  if (root == "." || root == "./") root.clear();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  state_->base = std::move(root);
}

RealDisk::~RealDisk() {
  for (auto& [handle, file] : state_->handles) {
    flushPending(file);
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
  const bool writable = mode == OpenMode::ReadWrite;
  if (writable && readOnly(found.info)) return kAccessDenied;
  const int fd = ::open(found.path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return errorNumber(errno, Doing::Naming);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (writable && readOnly(info))) {
    ::close(fd);
    return kAccessDenied;
  }
  handle = state_->add(fd, writable);
  return 0;
}

int RealDisk::create(std::string_view name, std::string_view /*replacing*/, FileHandle& handle) {
  handle = kNotOpen;
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  if (found.exists && (!S_ISREG(found.info.st_mode) || readOnly(found.info))) return kAccessDenied;
  // A read-only directory takes no new name, for every user, as a read-only file takes no writes.
  if (!found.exists && directoryReadOnly(found.directory)) return kAccessDenied;
  // The name is replaced, never followed: a symbolic link left under a temporary file's name must not
  // lead the write to a file outside the game.
  int fd = ::open(found.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno == ELOOP) {
    if (directoryReadOnly(found.directory)) return kAccessDenied;
    if (::unlink(found.path.c_str()) != 0) return errorNumber(errno, Doing::Naming);
    fd = ::open(found.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  if (fd < 0) return errorNumber(errno, Doing::Naming);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return kAccessDenied;
  }
  handle = state_->add(fd, true);
  return 0;
}

int RealDisk::read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  if (int error = flushPending(*file); error != 0) return error;
  std::size_t done = 0;
  while (done < into.size()) {
    if (file->holds == OpenFile::Holds::ReadAhead && file->position >= file->start &&
        file->position < file->start + file->length) {
      const std::size_t offset = static_cast<std::size_t>(file->position - file->start);
      const std::size_t take = std::min(into.size() - done, file->length - offset);
      std::memcpy(into.data() + done, file->buffer.data() + offset, take);
      done += take;
      file->position += take;
      continue;
    }
    std::size_t came = 0;
    int error = 0;
    if (into.size() - done >= kBufferSize) {
      // A read as large as the buffer goes straight into place.
      error = readAll(file->fd, into.data() + done, into.size() - done, file->position, came);
      done += came;
      file->position += came;
      if (error == 0) break;
    } else {
      file->useBuffer();
      file->holds = OpenFile::Holds::Nothing;
      error = readAll(file->fd, file->buffer.data(), kBufferSize, file->position, came);
      if (error == 0 && came > 0) {
        file->holds = OpenFile::Holds::ReadAhead;
        file->start = file->position;
        file->length = came;
        continue;
      }
      if (error == 0) break;  // the end of the file
    }
    got = done;
    return error;
  }
  got = done;
  return done == into.size() ? 0 : kReadPastEnd;
}

int RealDisk::write(FileHandle handle, std::span<const std::uint8_t> bytes) {
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  if (!file->writable) return kAccessDenied;
  if (bytes.empty()) return 0;
  file->wrote = true;
  if (file->holds == OpenFile::Holds::ReadAhead) file->holds = OpenFile::Holds::Nothing;
  if (file->holds == OpenFile::Holds::PendingWrites && file->position != file->start + file->length) {
    if (int error = flushPending(*file); error != 0) return error;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (file->holds != OpenFile::Holds::PendingWrites) {
      file->useBuffer();
      file->holds = OpenFile::Holds::PendingWrites;
      file->start = file->position;
      file->length = 0;
    }
    const std::size_t take = std::min(bytes.size() - done, kBufferSize - file->length);
    std::memcpy(file->buffer.data() + file->length, bytes.data() + done, take);
    file->length += take;
    file->position += take;
    done += take;
    if (file->length == kBufferSize) {
      if (int error = flushPending(*file); error != 0) return error;
    }
  }
  return 0;
}

int RealDisk::flush(FileHandle handle) {
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  return flushPending(*file);
}

int RealDisk::size(FileHandle handle, std::uint64_t& bytes) {
  bytes = 0;
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  if (int error = flushPending(*file); error != 0) return error;
  struct stat info {};
  if (::fstat(file->fd, &info) != 0) return errorNumber(errno, Doing::Reading);
  bytes = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int RealDisk::seek(FileHandle handle, std::uint64_t position) {
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  if (int error = flushPending(*file); error != 0) return error;
  file->position = position;  // the read-ahead stays valid: a read checks that it covers the position
  return 0;
}

int RealDisk::close(FileHandle handle) {
  auto it = state_->handles.find(handle);
  if (it == state_->handles.end()) return kFileNotOpen;
  OpenFile& file = it->second;
  int error = flushPending(file);
  // A file that was written is made durable before it is reported closed.
  if (file.wrote && ::fsync(file.fd) != 0 && error == 0) {
    error = errno == EBADF ? kFileNotOpen : kDiskWriteFailed;
  }
  if (::close(file.fd) != 0 && errno != EINTR && error == 0) error = errorNumber(errno, Doing::Writing);
  state_->handles.erase(it);
  return error;
}

namespace {

// Whether a file that was looked up could be erased now: it is there, a regular file, not read-only,
// in a directory that is neither read-only nor closed to this user.
int erasable(const Found& found) {
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  if (!S_ISREG(found.info.st_mode) || readOnly(found.info) || directoryReadOnly(found.directory)) {
    return kAccessDenied;
  }
  if (::access(listable(found.directory).c_str(), W_OK) != 0) return kAccessDenied;
  return 0;
}

}  // namespace

int RealDisk::checkErasable(std::string_view name) { return erasable(state_->find(name)); }

int RealDisk::erase(std::string_view name) {
  const Found found = state_->find(name);
  if (int error = erasable(found); error != 0) return error;
  if (::unlink(found.path.c_str()) != 0) return errorNumber(errno, Doing::Naming);
  return 0;
}

namespace {

// Renames without ever replacing an existing `to`: renameat2 where the file system has it, else a
// hard link (which fails on a taken name) and the removal of the old name, else a check and a rename.
int renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errorNumber(errno, Doing::Naming);
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return 0;
    const int error = errno;
    ::unlink(to.c_str());
    return errorNumber(error, Doing::Naming);
  }
  if (errno == EEXIST) return kAccessDenied;
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return kAccessDenied;
  if (::rename(from.c_str(), to.c_str()) != 0) return errorNumber(errno, Doing::Naming);
  return 0;
}

}  // namespace

int RealDisk::rename(std::string_view from, std::string_view to, bool replace) {
  const Found source = state_->find(from);
  if (source.error != 0) return source.error;
  if (!source.exists) return kFileNotFound;
  if (!S_ISREG(source.info.st_mode)) return kAccessDenied;
  const Found target = state_->find(to);
  if (target.error != 0) return target.error;
  if (target.exists && (!replace || S_ISDIR(target.info.st_mode))) return kAccessDenied;
  if (directoryReadOnly(source.directory) || directoryReadOnly(target.directory)) return kAccessDenied;
  if (replace) {
    if (::rename(source.path.c_str(), target.path.c_str()) != 0) return errorNumber(errno, Doing::Naming);
  } else if (int error = renameNoReplace(source.path, target.path); error != 0) {
    return error;
  }
  syncDirectory(target.directory);
  if (source.directory != target.directory) syncDirectory(source.directory);
  return 0;
}

int RealDisk::checkCreatable(std::string_view name) {
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  // A name that is taken by a leftover must be given up first: a read-only file or a directory is not.
  if (found.exists && (!S_ISREG(found.info.st_mode) || readOnly(found.info))) return kAccessDenied;
  if (directoryReadOnly(found.directory)) return kAccessDenied;
  if (::access(listable(found.directory).c_str(), W_OK | X_OK) != 0) return errorNumber(errno, Doing::Naming);
  return 0;
}

int RealDisk::freeSpace(std::string_view name, std::uint64_t& bytes) {
  bytes = 0;
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  struct statvfs space {};
  if (::statvfs(listable(found.directory).c_str(), &space) != 0) return errorNumber(errno, Doing::Naming);
  bytes = static_cast<std::uint64_t>(space.f_bavail) * static_cast<std::uint64_t>(space.f_frsize);
  return 0;
}

}  // namespace quorvex
