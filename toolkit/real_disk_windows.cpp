// The Windows host's file system, reached through the game's DOS names.
//
// A DOS name is a Windows path as it stands, relative to the game directory; the file system finds it
// without regard to letter case. A file with FILE_ATTRIBUTE_READONLY is read-only for every user,
// administrators included. Reads and writes are buffered and go to their offsets in the file. A
// temporary file is made new (CREATE_NEW), after whatever was left under its name is removed; the
// replacement is one MoveFileExW with MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH, atomic
// on one volume, after the temporary file has taken the replaced file's security descriptor (its
// owner where the process may set it, its group and its access list) and attributes. A symbolic link
// or junction under a data file's or QUORVEX.CFG's name is never followed: the temporary file is made
// in the game's own directory and replaces the link, and what the link leads to stays as it was.
// The outside directory is the Windows path given, relative to the game directory unless it is
// absolute. A second name of a file is CreateHardLinkW where the file and the new name share a
// volume that takes hard links (NTFS does, FAT and exFAT do not), else CopyFileExW with the file's
// attributes, security and times.
#include "toolkit/real_disk.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <map>
#include <vector>

#include "toolkit/buffered_file.h"
#include "toolkit/interrupted_run.h"
#include "toolkit/std_console.h"
#include "toolkit/win32_error_numbers.h"
#include "toolkit/windows_text.h"

namespace quorvex {

namespace {

// The most that one ReadFile or WriteFile is asked to move.
constexpr std::size_t kLargestTransfer = 1u << 30;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int lastError(Win32Activity doing) { return errorNumberOfWin32(GetLastError(), doing); }

bool isDirectory(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool isReadOnly(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }
bool isLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Where a DOS name leads.
struct Found {
  int error = 0;
  std::wstring path;       // the name below the game directory
  std::wstring directory;  // the directory it lies in, as a path that names it ("." for the current one)
  bool exists = false;
  DWORD attributes = 0;  // when it exists; those of a link itself, not of what it leads to
};

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

int writeAll(HANDLE file, const std::uint8_t* bytes, std::size_t count, std::uint64_t offset) {
  while (count > 0) {
    OVERLAPPED position = at(offset);
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(std::min(count, kLargestTransfer));
    if (!WriteFile(file, bytes, chunk, &done, &position)) return lastError(Win32Activity::Writing);
    if (done == 0) return kDiskWriteFailed;
    bytes += done;
    count -= done;
    offset += done;
  }
  return 0;
}

// Reads until `count` bytes or the end of the file; `got` tells how many came.
int readAll(HANDLE file, std::uint8_t* into, std::size_t count, std::uint64_t offset, std::size_t& got) {
  got = 0;
  while (got < count) {
    OVERLAPPED position = at(offset + got);
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(std::min(count - got, kLargestTransfer));
    if (!ReadFile(file, into + got, chunk, &done, &position)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return lastError(Win32Activity::Reading);
    }
    if (done == 0) break;
    got += done;
  }
  return 0;
}

class OpenFile final : public BufferedFile {
 public:
  HANDLE file = INVALID_HANDLE_VALUE;

 protected:
  int readFromFile(std::uint8_t* into, std::size_t count, std::uint64_t offset, std::size_t& got) override {
    return readAll(file, into, count, offset, got);
  }
  int writeToFile(const std::uint8_t* bytes, std::size_t count, std::uint64_t offset) override {
    return writeAll(file, bytes, count, offset);
  }
};

// The directory part of a path below the game directory; "." for a bare name.
std::wstring directoryOf(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return L".";
  if (cut == 0) return path.substr(0, 1);
  return path.substr(0, cut);
}

// The directory that `path` is, or the nearest one above it that is there.
std::wstring nearestDirectory(std::wstring path) {
  for (;;) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && isDirectory(attributes)) return path;
    const std::wstring above = directoryOf(path);
    if (above == path || above == L".") return above;
    path = above;
  }
}

HANDLE openForProbe(const std::wstring& path, DWORD access, DWORD flags) {
  return CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The path of the file or directory that `path` finally leads to, through every link on the way, in
// the system's long form ("\\?\C:\..."); empty when it cannot be looked at.
std::wstring finalPathOf(const std::wstring& path) {
  const HANDLE probe = openForProbe(path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
  if (probe == INVALID_HANDLE_VALUE) return L"";
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(probe, final.data(), static_cast<DWORD>(final.size()), 0);
  if (length >= final.size()) {
    final.resize(length);
    length = GetFinalPathNameByHandleW(probe, final.data(), static_cast<DWORD>(final.size()), 0);
  }
  CloseHandle(probe);
  if (length == 0 || length >= final.size()) return L"";
  final.resize(length);
  return final;
}

// Gives the file at `path` (a temporary file about to take the name of `replaced`) the replaced
// file's security descriptor and attributes, as the POSIX host gives it the owner and mode: the
// owner where the process may set it (an administrator's restore privilege; otherwise the file stays
// the process's own), the group and the access list as they are, inheritance flags included. A file
// system without security descriptors (FAT) has none to keep. The archive attribute is set, as on
// any file whose content changed, so that a backup takes the new file.
int takeOverSecurity(const std::wstring& path, const std::wstring& replaced) {
  constexpr SECURITY_INFORMATION kAll = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                        DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityW(replaced.c_str(), kAll, nullptr, 0, &needed);
  const DWORD lookError = GetLastError();
  if (needed > 0) {
    std::vector<std::uint8_t> descriptor(needed);
    if (!GetFileSecurityW(replaced.c_str(), kAll, descriptor.data(), needed, &needed)) {
      return lastError(Win32Activity::Naming);
    }
    bool kept = false;
    const SECURITY_INFORMATION tries[] = {kAll, GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                          DACL_SECURITY_INFORMATION};
    for (SECURITY_INFORMATION parts : tries) {
      if (SetFileSecurityW(path.c_str(), parts, descriptor.data())) {
        kept = true;
        break;
      }
      const DWORD error = GetLastError();
      // Only the owner (or group) that this process may not give is let go.
      if (error != ERROR_INVALID_OWNER && error != ERROR_INVALID_PRIMARY_GROUP && error != ERROR_ACCESS_DENIED &&
          error != ERROR_PRIVILEGE_NOT_HELD) {
        return errorNumberOfWin32(error, Win32Activity::Naming);
      }
    }
    if (!kept) return kAccessDenied;
  } else if (lookError != ERROR_NOT_SUPPORTED && lookError != ERROR_INVALID_FUNCTION &&
             lookError != ERROR_INSUFFICIENT_BUFFER) {
    return errorNumberOfWin32(lookError, Win32Activity::Naming);
  }
  return 0;
}

int takeOverAttributes(const std::wstring& path, const std::wstring& replaced, DWORD attributes) {
  if (int error = takeOverSecurity(path, replaced); error != 0) return error;
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (!SetFileAttributesW(path.c_str(), (attributes & kKept) | FILE_ATTRIBUTE_ARCHIVE)) {
    return lastError(Win32Activity::Naming);
  }
  return 0;
}

// Whether a Windows path is absolute: from a drive's root, a drive, or a share ("C:\\x", "\\x", "C:x").
bool isAbsolute(const std::wstring& path) {
  return (!path.empty() && (path[0] == L'\\' || path[0] == L'/')) || (path.size() >= 2 && path[1] == L':');
}

}  // namespace

struct RealDisk::State {
  std::wstring base;  // the game directory; empty for the current one
  std::wstring outside;  // the outside directory as placed, empty before it is
  std::map<FileHandle, OpenFile> handles;
  FileHandle nextHandle = 1;

  OpenFile* handle(FileHandle h) {
    auto it = handles.find(h);
    return it == handles.end() ? nullptr : &it->second;
  }

  FileHandle add(HANDLE file, bool writable) {
    const FileHandle h = nextHandle++;
    OpenFile open;
    open.file = file;
    open.writable = writable;
    handles.emplace(h, std::move(open));
    return h;
  }

  // The game's directories the run has looked at, held open from the first look to the end of the
  // run without sharing their deletion, by their path in one letter case: Windows then renames and
  // removes none of them, so no directory or junction is put under their names meanwhile. A
  // directory is opened as itself, never through a junction or link under its name. The outside
  // directory is not held: the run, and the handler of an interrupt, remove what they made there.
  mutable std::map<std::wstring, HANDLE> held;

  static std::wstring heldKey(const std::wstring& directory) {
    std::wstring key = directory.empty() ? std::wstring(L".") : directory;
    for (wchar_t& c : key) c = c == L'/' ? L'\\' : static_cast<wchar_t>(towlower(c));
    return key;
  }

  void hold(const std::wstring& directory) const {
    const std::wstring key = heldKey(directory);
    if (held.count(key) != 0) return;
    const HANDLE handle = CreateFileW(directory.empty() ? L"." : directory.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) held.emplace(key, handle);
  }

  // Lets go of the directory and of those below it, for the run to remove it.
  void letGo(const std::wstring& directory) const {
    const std::wstring key = heldKey(directory);
    for (auto it = held.begin(); it != held.end();) {
      if (it->first == key || it->first.starts_with(key + L"\\")) {
        CloseHandle(it->second);
        it = held.erase(it);
      } else {
        ++it;
      }
    }
  }

  Found find(std::string_view name) const {
    Found result;
    if (name.empty()) {
      result.error = kFileNotFound;
      return result;
    }
    std::wstring wide = wideText(name);
    std::wstring top = base;
    if (isOutsideName(name)) {
      if (outside.empty()) {
        result.error = kPathNotFound;
        return result;
      }
      top = isAbsolute(outside) || base.empty() ? outside : base + L"\\" + outside;
      wide.erase(0, std::min<std::size_t>(wide.size(), kOutside.size() + 1));
    }
    // Every directory of the game on the way, the game directory included, is held from here on.
    if (!isOutsideName(name)) {
      if (!wide.empty()) hold(top);
      for (std::size_t cut = wide.find(L'\\'); cut != std::wstring::npos; cut = wide.find(L'\\', cut + 1)) {
        hold(top.empty() ? wide.substr(0, cut) : top + L"\\" + wide.substr(0, cut));
      }
    }
    result.path = top.empty() ? wide : wide.empty() ? top : top + L"\\" + wide;
    result.directory = directoryOf(result.path);
    if (!wide.empty() && wide.back() == L'\\') {  // "DATA\" names the directory itself
      result.directory = result.path;
    }
    const DWORD attributes = GetFileAttributesW(result.path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      result.exists = true;
      result.attributes = attributes;
      return result;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) result.error = errorNumberOfWin32(error, Win32Activity::Naming);
    return result;
  }

  // The file a second name is given to: 0, or the error number (for a name that is no file's, or a
  // directory's, too).
  int duplicationSource(std::string_view name, Found& source) const {
    source = find(name);
    if (source.error != 0) return source.error;
    if (!source.exists) return kFileNotFound;
    if (isDirectory(source.attributes)) return kAccessDenied;
    return 0;
  }
};

RealDisk::RealDisk(std::string root) : state_(std::make_unique<State>()) {
  if (root == "." || root == "./" || root == ".\\") root.clear();
  while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  state_->base = wideText(root);
}

RealDisk::~RealDisk() {
  for (auto& [handle, file] : state_->handles) {
    file.flushPending();
    CloseHandle(file.file);
  }
  for (const auto& [key, directory] : state_->held) CloseHandle(directory);
}

int RealDisk::hostPath(std::string_view name, std::string& path) const {
  const Found found = state_->find(name);
  path = narrowText(found.path);
  if (found.error != 0) return found.error;
  return found.exists ? 0 : kFileNotFound;
}

int RealDisk::open(std::string_view name, OpenMode mode, FileHandle& handle) {
  handle = kNotOpen;
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  const bool writable = mode == OpenMode::ReadWrite;
  if (isDirectory(found.attributes) || (writable && isReadOnly(found.attributes))) return kAccessDenied;
  const HANDLE file = CreateFileW(found.path.c_str(), GENERIC_READ | (writable ? GENERIC_WRITE : 0), kShareAll,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastError(Win32Activity::Naming);
  // Only a file on a disk opens: a device name (CON, a pipe) would not read as a file.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return kAccessDenied;
  }
  handle = state_->add(file, writable);
  return 0;
}

int RealDisk::create(std::string_view name, std::string_view /*replacing*/, FileHandle& handle) {
  handle = kNotOpen;
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  // The file is made new, never opened through what is left under its name: a link left there must
  // not lead the writes to a file outside the game. A leftover directory, or a read-only file, keeps
  // the name taken.
  if (found.exists) {
    if (isDirectory(found.attributes)) return kAccessDenied;
    if (!isLink(found.attributes) && isReadOnly(found.attributes)) return kAccessDenied;
    if (!DeleteFileW(found.path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      return lastError(Win32Activity::Naming);
    }
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  {
    // An interrupt before the file takes its name erases it: the handler knows of it as it is made.
    const ConsoleSignalsHeldBack held;
    file = CreateFileW(found.path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastError(Win32Activity::Naming);
    interrupted_run::remember(narrowText(found.path));
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return kAccessDenied;
  }
  handle = state_->add(file, true);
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
  if (int error = file->flushPending(); error != 0) return error;
  // An allocation below the file's end would cut the file: only room beyond it is set aside.
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file->file, &size)) return lastError(Win32Activity::Reading);
  if (bytes <= static_cast<std::uint64_t>(size.QuadPart)) return 0;
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(bytes);
  if (SetFileInformationByHandle(file->file, FileAllocationInfo, &allocation, sizeof allocation)) return 0;
  const DWORD error = GetLastError();
  // A file system (or a host, as Wine) that sets no room aside: the writes find out as ever.
  if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER ||
      error == ERROR_CALL_NOT_IMPLEMENTED) {
    return 0;
  }
  return errorNumberOfWin32(error, Win32Activity::Writing);
}

// Windows has no call that starts the writeback of a range without waiting for it, nor one that
// drops a range from its cache: the pending bytes are handed over, and the close makes them durable.
int RealDisk::startWriteback(FileHandle handle, std::uint64_t /*offset*/, std::uint64_t /*length*/) {
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  if (!file->writable) return kAccessDenied;
  return file->flushPending();
}

int RealDisk::dropCache(FileHandle handle, std::uint64_t /*offset*/, std::uint64_t /*length*/) {
  return state_->handle(handle) == nullptr ? kFileNotOpen : 0;
}

int RealDisk::flush(FileHandle handle) {
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  return file->flushPending();
}

int RealDisk::size(FileHandle handle, std::uint64_t& bytes) {
  bytes = 0;
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  if (int error = file->flushPending(); error != 0) return error;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file->file, &size)) return lastError(Win32Activity::Reading);
  bytes = static_cast<std::uint64_t>(size.QuadPart);
  return 0;
}

int RealDisk::allocated(FileHandle handle, std::uint64_t& bytes) {
  bytes = 0;
  OpenFile* file = state_->handle(handle);
  if (file == nullptr) return kFileNotOpen;
  if (int error = file->flushPending(); error != 0) return error;
  FILE_STANDARD_INFO info{};
  if (!GetFileInformationByHandleEx(file->file, FileStandardInfo, &info, sizeof info)) {
    return lastError(Win32Activity::Reading);
  }
  bytes = static_cast<std::uint64_t>(info.AllocationSize.QuadPart);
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
  // A file that was written is made durable before it is reported closed.
  if (file.wrote && !FlushFileBuffers(file.file) && error == 0) {
    error = GetLastError() == ERROR_INVALID_HANDLE ? kFileNotOpen : kDiskWriteFailed;
  }
  if (!CloseHandle(file.file) && error == 0) error = lastError(Win32Activity::Writing);
  state_->handles.erase(it);
  return error;
}

namespace {

// Whether a file that was looked up could be erased now: it is there, a file, not read-only, and it
// opens for deletion (the access list allows it, and nobody holds it open without sharing that).
int erasable(const Found& found) {
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  if (isDirectory(found.attributes) || isReadOnly(found.attributes)) return kAccessDenied;
  const HANDLE probe = openForProbe(found.path, DELETE, FILE_FLAG_OPEN_REPARSE_POINT);
  if (probe == INVALID_HANDLE_VALUE) return lastError(Win32Activity::Naming);
  CloseHandle(probe);
  return 0;
}

// Whether `directory` takes new entries: it opens for adding files.
int takesNewNames(const std::wstring& directory) {
  const HANDLE probe = openForProbe(directory, FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS);
  if (probe == INVALID_HANDLE_VALUE) return lastError(Win32Activity::Naming);
  CloseHandle(probe);
  return 0;
}

}  // namespace

int RealDisk::checkErasable(std::string_view name) { return erasable(state_->find(name)); }

int RealDisk::checkWritable(std::string_view name) {
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  if (isDirectory(found.attributes) || isReadOnly(found.attributes)) return kAccessDenied;
  // The file opens for reading and writing as open() would open it: its access list allows it, and
  // nobody holds it without sharing that.
  const HANDLE probe = openForProbe(found.path, GENERIC_READ | GENERIC_WRITE, 0);
  if (probe == INVALID_HANDLE_VALUE) return lastError(Win32Activity::Naming);
  CloseHandle(probe);
  return 0;
}

int RealDisk::erase(std::string_view name) {
  const Found found = state_->find(name);
  if (int error = erasable(found); error != 0) return error;
  const ConsoleSignalsHeldBack held;
  if (!DeleteFileW(found.path.c_str())) return lastError(Win32Activity::Naming);
  interrupted_run::forget(narrowText(found.path));
  return 0;
}

int RealDisk::rename(std::string_view from, std::string_view to, bool replace) {
  const Found source = state_->find(from);
  if (source.error != 0) return source.error;
  if (!source.exists) return kFileNotFound;
  if (isDirectory(source.attributes) || isLink(source.attributes)) return kAccessDenied;
  const Found target = state_->find(to);
  if (target.error != 0) return target.error;
  DWORD flags = MOVEFILE_WRITE_THROUGH;
  if (!replace) {
    // The file takes a name that nothing had, in a directory whose inheritable access it already has.
    if (target.exists) return kAccessDenied;
  } else if (target.exists) {
    // A link or junction under the name is replaced like a file, never followed, so that a link
    // another user planted cannot have the run write elsewhere: what it leads to stays as it is. The
    // new file takes over the attributes and security of the file the run read through it.
    DWORD attributes = target.attributes;
    std::wstring read = target.path;
    if (isLink(attributes)) {
      read = finalPathOf(target.path);
      attributes = read.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(read.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return lastError(Win32Activity::Naming);
    }
    if (isDirectory(attributes) || isReadOnly(attributes)) return kAccessDenied;
    if (int error = takeOverAttributes(source.path, read, attributes); error != 0) return error;
    flags |= MOVEFILE_REPLACE_EXISTING;
  }
  const ConsoleSignalsHeldBack held;
  if (!MoveFileExW(source.path.c_str(), target.path.c_str(), flags)) return lastError(Win32Activity::Naming);
  interrupted_run::forget(narrowText(source.path));
  return 0;
}

int RealDisk::checkCreatable(std::string_view name, std::string_view /*replacing*/) {
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  // A name that is taken by a leftover must be given up first, as create gives it up: a read-only file
  // or a directory is not given up; a link is, whatever it leads to.
  if (found.exists && (isDirectory(found.attributes) || (!isLink(found.attributes) && isReadOnly(found.attributes)))) {
    return kAccessDenied;
  }
  const DWORD directory = GetFileAttributesW(found.directory.c_str());
  if (directory == INVALID_FILE_ATTRIBUTES) {
    const int error = lastError(Win32Activity::Naming);
    return error == kFileNotFound ? kPathNotFound : error;
  }
  if (!isDirectory(directory)) return kPathNotFound;
  return takesNewNames(found.directory);
}

namespace {

// The volume a directory lies on, by its serial number (0 when it cannot be told), and its path. The
// serial comes from the directory's own handle: asking the volume for it reads the volume's label
// too, which Wine, for the host's root, cannot and says so on standard error.
std::uint64_t volumeOf(std::wstring directory, wchar_t (&volume)[MAX_PATH + 1]) {
  if (directory.back() != L'\\') directory += L'\\';
  if (!GetVolumePathNameW(directory.c_str(), volume, MAX_PATH)) volume[0] = L'\0';
  const HANDLE handle = openForProbe(directory, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool told = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  return told ? info.dwVolumeSerialNumber : 0;
}

}  // namespace

int RealDisk::roomTaken(std::string_view name, std::uint64_t& bytes, std::uint64_t& fileSystem) {
  bytes = fileSystem = 0;
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  // A link takes no room of its file's; its own is too small to count.
  if (!isLink(found.attributes) && !isDirectory(found.attributes)) {
    const HANDLE file = openForProbe(found.path, FILE_READ_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) return lastError(Win32Activity::Naming);
    FILE_STANDARD_INFO info{};
    const bool told = GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info);
    CloseHandle(file);
    if (!told) return lastError(Win32Activity::Naming);
    bytes = static_cast<std::uint64_t>(info.AllocationSize.QuadPart);
  }
  wchar_t volume[MAX_PATH + 1] = {};
  fileSystem = volumeOf(found.directory, volume);
  return 0;
}

int RealDisk::lookAtLink(std::string_view /*name*/, LinkLook& look) {
  look = {};
  return 0;
}

int RealDisk::room(std::string_view name, std::string_view /*replacing*/, DiskRoom& room) {
  room = {};
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  // Below a directory not made yet, the room is that of the nearest one there.
  const std::wstring nearest = nearestDirectory(found.directory);
  std::wstring directory = nearest;
  if (directory.back() != L'\\') directory += L'\\';
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(directory.c_str(), &available, nullptr, nullptr)) return lastError(Win32Activity::Naming);
  room.freeBytes = available.QuadPart;
  // The volume, by its serial number, and its cluster, the unit in which it gives files room.
  wchar_t volume[MAX_PATH + 1] = {};
  room.fileSystem = volumeOf(nearest, volume);
  DWORD sectorsPerCluster = 0;
  DWORD bytesPerSector = 0;
  DWORD freeClusters = 0;
  DWORD clusters = 0;
  if (volume[0] != L'\0' && GetDiskFreeSpaceW(volume, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) {
    room.blockSize = std::max<std::uint64_t>(1, std::uint64_t{sectorsPerCluster} * bytesPerSector);
  }
  return 0;
}

void RealDisk::placeOutside(std::string_view hostPath) {
  std::wstring path = wideText(hostPath);
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') && !(path.size() == 3 && path[1] == L':')) {
    path.pop_back();
  }
  state_->outside = std::move(path);
}

namespace {

// Whether a file (by its path) can get a hard link in `directory`: both on one volume, which takes
// hard links.
bool linkable(const std::wstring& file, const std::wstring& directory) {
  wchar_t fileVolume[MAX_PATH + 1] = {};
  wchar_t directoryVolume[MAX_PATH + 1] = {};
  const std::uint64_t serial = volumeOf(directoryOf(file), fileVolume);
  if (serial == 0 || volumeOf(directory, directoryVolume) != serial) return false;
  // Asked through the directory's own handle, as volumeOf asks for the serial, and for its reason.
  const HANDLE handle = openForProbe(directory, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD flags = 0;
  const bool told = GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
  CloseHandle(handle);
  return told && (flags & FILE_SUPPORTS_HARD_LINKS) != 0;
}

// Copies `from` into `to`, made new, with its attributes, security and times; durable when it gives
// 0, gone when it does not.
int copyFile(const std::wstring& from, const std::wstring& to) {
  // The copy is known to the handler before it is begun, so that an interrupt during it erases it;
  // the name was free a moment ago, and a copy that fails makes nothing under it.
  interrupted_run::remember(narrowText(to));
  if (!CopyFileExW(from.c_str(), to.c_str(), nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS)) {
    const int error = lastError(Win32Activity::Writing);
    interrupted_run::forget(narrowText(to));
    return error;
  }
  int error = takeOverSecurity(to, from);
  const DWORD attributes = GetFileAttributesW(to.c_str());
  // The times are set, and the bytes flushed, through a handle that writes: a read-only copy takes
  // its attribute again after.
  if (error == 0 && attributes != INVALID_FILE_ATTRIBUTES && isReadOnly(attributes)) {
    SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  FILETIME made{}, read{}, written{};
  const HANDLE source = openForProbe(from, FILE_READ_ATTRIBUTES, 0);
  if (source == INVALID_HANDLE_VALUE) {
    if (error == 0) error = lastError(Win32Activity::Naming);
  } else {
    if (!GetFileTime(source, &made, &read, &written) && error == 0) error = lastError(Win32Activity::Naming);
    CloseHandle(source);
  }
  if (error == 0) {
    const HANDLE copy = CreateFileW(to.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (copy == INVALID_HANDLE_VALUE) {
      error = lastError(Win32Activity::Naming);
    } else {
      if (!SetFileTime(copy, &made, &read, &written)) error = lastError(Win32Activity::Naming);
      if (error == 0 && !FlushFileBuffers(copy)) error = kDiskWriteFailed;
      CloseHandle(copy);
    }
  }
  if (error == 0 && attributes != INVALID_FILE_ATTRIBUTES && isReadOnly(attributes)) {
    SetFileAttributesW(to.c_str(), attributes);
  }
  if (error != 0) {
    SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    const ConsoleSignalsHeldBack held;
    DeleteFileW(to.c_str());
    interrupted_run::forget(narrowText(to));
  }
  return error;
}

}  // namespace

int RealDisk::duplicate(std::string_view from, std::string_view to, std::string_view /*replacing*/, bool mayLink,
                        Duplication& made) {
  made = Duplication::Copy;
  Found source;
  if (const int error = state_->duplicationSource(from, source); error != 0) return error;
  const Found target = state_->find(to);
  if (target.error != 0) return target.error;
  if (target.exists) return kAccessDenied;
  // A link under the name is copied through, as the file it leads to, never given a second name.
  if (mayLink && !isLink(source.attributes) && linkable(source.path, target.directory)) {
    DWORD error = ERROR_SUCCESS;
    {
      const ConsoleSignalsHeldBack held;
      if (CreateHardLinkW(target.path.c_str(), source.path.c_str(), nullptr)) {
        interrupted_run::remember(narrowText(target.path));
      } else {
        error = GetLastError();
      }
    }
    if (error == ERROR_SUCCESS) {
      made = Duplication::Link;
      return 0;
    }
    if (error != ERROR_NOT_SAME_DEVICE && error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED &&
        error != ERROR_TOO_MANY_LINKS && error != ERROR_ACCESS_DENIED) {
      return errorNumberOfWin32(error, Win32Activity::Naming);
    }
  }
  return copyFile(source.path, target.path);
}

int RealDisk::checkDuplicate(std::string_view from, std::string_view to, Duplication& way) {
  way = Duplication::Copy;
  Found source;
  if (const int error = state_->duplicationSource(from, source); error != 0) return error;
  const Found target = state_->find(to);
  const std::wstring directory = nearestDirectory(target.error == 0 ? target.directory : target.path);
  if (!isLink(source.attributes) && linkable(source.path, directory)) {
    way = Duplication::Link;
    return 0;
  }
  const HANDLE probe = openForProbe(source.path, GENERIC_READ, 0);
  if (probe == INVALID_HANDLE_VALUE) return lastError(Win32Activity::Naming);
  CloseHandle(probe);
  return 0;
}

int RealDisk::makeDirectory(std::string_view name) {
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  if (found.exists) return kAccessDenied;
  const DWORD parent = GetFileAttributesW(found.directory.c_str());
  if (parent == INVALID_FILE_ATTRIBUTES || !isDirectory(parent)) return kPathNotFound;
  const ConsoleSignalsHeldBack held;
  if (!CreateDirectoryW(found.path.c_str(), nullptr)) return lastError(Win32Activity::Naming);
  interrupted_run::rememberDirectory(narrowText(found.path));
  return 0;
}

int RealDisk::removeDirectory(std::string_view name) {
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  if (!isDirectory(found.attributes)) return kAccessDenied;
  state_->letGo(found.path);  // the game's own, were one ever removed
  const ConsoleSignalsHeldBack held;
  if (!RemoveDirectoryW(found.path.c_str())) return lastError(Win32Activity::Naming);
  interrupted_run::forgetDirectory(narrowText(found.path));
  return 0;
}

int RealDisk::countEntries(std::string_view name, std::uint64_t& entries) {
  entries = 0;
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  if (!found.exists) {
    const DWORD parent = GetFileAttributesW(found.directory.c_str());
    return parent != INVALID_FILE_ATTRIBUTES && isDirectory(parent) ? kFileNotFound : kPathNotFound;
  }
  if (!isDirectory(found.attributes)) return kAccessDenied;
  WIN32_FIND_DATAW entry{};
  const HANDLE listing = FindFirstFileW((found.path + L"\\*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : lastError(Win32Activity::Naming);
  }
  do {
    const std::wstring entryName = entry.cFileName;
    if (entryName != L"." && entryName != L"..") ++entries;
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
  return 0;
}

int RealDisk::renameAsIs(std::string_view from, std::string_view to) {
  const Found source = state_->find(from);
  if (source.error != 0) return source.error;
  if (!source.exists) return kFileNotFound;
  if (isDirectory(source.attributes) || isLink(source.attributes)) return kAccessDenied;
  const Found target = state_->find(to);
  if (target.error != 0) return target.error;
  // A link or junction under the name is replaced like a file, never followed, as by rename().
  if (target.exists &&
      (isDirectory(target.attributes) || (!isLink(target.attributes) && isReadOnly(target.attributes)))) {
    return kAccessDenied;
  }
  const ConsoleSignalsHeldBack held;
  if (!MoveFileExW(source.path.c_str(), target.path.c_str(), MOVEFILE_WRITE_THROUGH | MOVEFILE_REPLACE_EXISTING)) {
    return lastError(Win32Activity::Naming);
  }
  interrupted_run::forget(narrowText(source.path));
  return 0;
}

// The file's identity is its volume's serial number and its file ID, of the entry itself (a reparse
// point is not followed). Windows keeps no owner this program could judge a record by as POSIX
// does: every file counts as the runner's, as the game's own system would have it.
int RealDisk::lookAtFile(std::string_view name, FileFacts& facts) {
  facts = {};
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  if (!found.exists) return kFileNotFound;
  const HANDLE file = openForProbe(found.path, FILE_READ_ATTRIBUTES,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return lastError(Win32Activity::Naming);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool told = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!told) return lastError(Win32Activity::Naming);
  facts.kind = isLink(info.dwFileAttributes)        ? FileFacts::Kind::Link
               : isDirectory(info.dwFileAttributes) ? FileFacts::Kind::Directory
                                                    : FileFacts::Kind::File;
  facts.device = info.dwVolumeSerialNumber;
  facts.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.links = info.nNumberOfLinks;
  return 0;
}

DenialCause RealDisk::whyDenied(std::string_view name) {
  const Found found = state_->find(name);
  if (found.error != 0 || !found.exists || isDirectory(found.attributes) || isOutsideName(name)) return {};
  // The game's name is the one to type: Windows looks names up without regard to letter case.
  if (!isLink(found.attributes) && isReadOnly(found.attributes)) return {Denial::ReadOnlyFile, "attrib -r " + std::string(name)};
  // A file the running game holds open without sharing it gives a sharing violation, to a probe for
  // deleting it or for reading it, where rights that keep this user out give access denied.
  for (const DWORD access : {DWORD{DELETE}, DWORD{GENERIC_READ}}) {
    const HANDLE probe = openForProbe(found.path, access, FILE_FLAG_OPEN_REPARSE_POINT);
    if (probe != INVALID_HANDLE_VALUE) {
      CloseHandle(probe);
      continue;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return {Denial::InUse, ""};
    if (error == ERROR_ACCESS_DENIED) return {Denial::ClosedFile, ""};
  }
  if (takesNewNames(found.directory) != 0) return {Denial::ClosedDirectory, ""};
  return {};
}

// NTFS keeps its names in its own journal, and MoveFileExW writes through: a name that is there is
// durable.
int RealDisk::makeNameDurable(std::string_view name) {
  const Found found = state_->find(name);
  if (found.error != 0) return found.error;
  return found.exists ? 0 : kFileNotFound;
}

}  // namespace quorvex
