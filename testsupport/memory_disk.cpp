#include "testsupport/memory_disk.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

namespace quorvex::testsupport {

namespace {

// A file's contents. `durable` is what survives a crash: what the last fsync (a close after writing)
// left, or what the file was given when it was put on the disk.
struct Inode {
  Bytes current;
  Bytes durable;
  bool readOnly = false;
  std::uint64_t reserved = 0;  // room set aside by reserve()
  std::optional<std::uint64_t> allocated;  // the room its bytes take, where a test has it hold holes
};

struct FileEntry {
  std::string name;  // as created
  std::shared_ptr<Inode> inode;
};

struct OpenFile {
  std::shared_ptr<Inode> inode;
  std::string name;  // as passed to open or create; faults are matched against it
  bool writable = false;
  bool wrote = false;
  std::uint64_t position = 0;
};

enum class Kind { None, File, Directory };

// Where a name leads: an error number for a broken way, else what is there and, for a name that is
// not there yet, the name it would be created with (its directory as it is on the disk).
struct Place {
  int error = 0;
  Kind kind = Kind::None;
  std::string key;
  std::string newName;
};

std::string keyOf(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

bool sameName(std::string_view a, std::string_view b) { return keyOf(a) == keyOf(b); }

}  // namespace

struct MemoryDisk::State {
  std::map<std::string, FileEntry> files;         // by keyOf(name)
  std::map<std::string, std::string> directories;  // keyOf(name) -> name; "" is the game directory
  std::map<FileHandle, OpenFile> handles;
  FileHandle nextHandle = 1;

  std::uint64_t operations = 0;
  DiskFault fault;
  std::uint64_t matches = 0;
  bool struck = false;
  bool crashed = false;
  bool syncFails = false;  // the operation begun takes place, and its directory's sync fails
  std::uint64_t freeSpace = std::uint64_t{1} << 40;
  bool hardLinks = true;
  std::map<std::string, LinkLook> links;  // by keyOf(name): what lookAtLink() tells
  std::map<std::string, FileFacts> facts;  // by keyOf(tree name): what lookAtFile() tells
  // How often each directory was removed: one made anew under the same name is another directory,
  // whose identity differs. A directory's identity is otherwise its name's, so that a disk made again
  // from another's files (the run after a crash) has the same directories.
  std::map<std::string, std::uint64_t> directoryRemovals;

  std::uint64_t directoryIdentity(const std::string& key) const {
    const auto removals = directoryRemovals.find(key);
    return std::hash<std::string>{}(key) + (removals == directoryRemovals.end() ? 0 : removals->second);
  }
  // The file systems of their own, by keyOf(directory), each with its number (from 1).
  std::map<std::string, std::pair<std::uint64_t, FileSystemSetup>> mounts;
  std::optional<std::string> outside;  // the tree name of the outside directory, once placed
  std::uint64_t copied = 0;            // the bytes duplicate() copied
  std::set<std::string> held;          // by keyOf(name): files another program holds open

  // The name in the tree that `name` stands for: itself, or for an outside name the same below the
  // outside directory; nothing for an outside name before the directory is placed.
  std::optional<std::string> treeName(std::string_view name) const {
    if (!isOutsideName(name)) return std::string(name);
    if (!outside) return std::nullopt;
    const std::string_view below = name.substr(std::min(name.size(), kOutside.size() + 1));
    if (outside->empty()) return std::string(below);
    return below.empty() ? *outside : *outside + "\\" + std::string(below);
  }

  // locate() of the name in the tree that `name` stands for.
  Place find(std::string_view name) const {
    const std::optional<std::string> tree = treeName(name);
    Place place;
    if (!tree) {
      place.error = kPathNotFound;
    } else if (tree->empty() && isOutsideName(name)) {  // the outside directory placed at the game directory
      place.kind = Kind::Directory;
    } else {
      place = locate(*tree);
    }
    return place;
  }

  // The file system a name of the tree lies on: its number (0 for the game's own) and setup.
  std::pair<std::uint64_t, FileSystemSetup> fileSystemOf(std::string_view treeName) const {
    const std::string key = keyOf(treeName);
    std::pair<std::uint64_t, FileSystemSetup> best{0, FileSystemSetup{freeSpace, hardLinks}};
    std::size_t longest = 0;
    for (const auto& [directory, fileSystem] : mounts) {
      const bool below = key == directory ||
                         (key.size() > directory.size() && key.starts_with(directory) && key[directory.size()] == '\\');
      if (below && directory.size() >= longest) {
        best = fileSystem;
        longest = directory.size();
      }
    }
    return best;
  }

  std::pair<std::uint64_t, FileSystemSetup> fileSystemOfName(std::string_view name) const {
    return fileSystemOf(treeName(name).value_or(std::string(name)));
  }

  // Gives the file `source` the name `target`, replacing a file there where `replace`.
  int move(const Place& source, const Place& target, bool replace) {
    if (source.error != 0) return source.error;
    if (source.kind == Kind::None) return kFileNotFound;
    if (source.kind == Kind::Directory) return kAccessDenied;
    if (target.error != 0) return target.error;
    if (target.kind == Kind::Directory) return kAccessDenied;
    if (target.kind == Kind::File) {
      if (!replace) return kAccessDenied;
      if (target.key == source.key) return 0;  // the same file
      // The target keeps its name; its contents are now the source's.
      auto sourceEntry = files.find(source.key);
      files.at(target.key).inode = std::move(sourceEntry->second.inode);
      files.erase(sourceEntry);
      return 0;
    }
    auto sourceEntry = files.find(source.key);
    FileEntry moved{target.newName, std::move(sourceEntry->second.inode)};
    files.erase(sourceEntry);
    files.emplace(target.key, std::move(moved));
    return 0;
  }

  // How many entries a directory of the tree holds.
  std::uint64_t entriesOf(const std::string& key) const {
    std::uint64_t count = 0;
    const auto directlyBelow = [&key](const std::string& other) {
      if (other.empty() || other == key) return false;
      if (key.empty()) return other.find('\\') == std::string::npos;
      return other.size() > key.size() + 1 && other.starts_with(key) && other[key.size()] == '\\' &&
             other.find('\\', key.size() + 1) == std::string::npos;
    };
    for (const auto& [other, entry] : files) count += directlyBelow(other) ? 1 : 0;
    for (const auto& [other, name] : directories) count += directlyBelow(other) ? 1 : 0;
    return count;
  }

  Place locate(std::string_view name) const {
    Place place;
    if (name.empty()) {
      place.error = kFileNotFound;
      return place;
    }
    const std::size_t cut = name.rfind('\\');
    const std::string_view parent = cut == std::string_view::npos ? std::string_view() : name.substr(0, cut);
    const std::string_view leaf = cut == std::string_view::npos ? name : name.substr(cut + 1);
    // Every directory on the way must be there and be a directory; an empty name on the way (as in
    // \X or DATA\\X) names none.
    if (cut != std::string_view::npos) {
      std::size_t from = 0;
      while (true) {
        const std::size_t next = parent.find('\\', from);
        const std::string prefix = keyOf(parent.substr(0, next));
        if (next == from || prefix.empty() || files.count(prefix) != 0 || directories.count(prefix) == 0) {
          place.error = kPathNotFound;
          return place;
        }
        if (next == std::string_view::npos) break;
        from = next + 1;
      }
    }
    if (leaf.empty()) {  // "DATA\" names the directory itself
      place.kind = Kind::Directory;
      place.key = keyOf(parent);
      return place;
    }
    place.key = keyOf(name);
    if (files.count(place.key) != 0) {
      place.kind = Kind::File;
    } else if (directories.count(place.key) != 0) {
      place.kind = Kind::Directory;
    } else {
      place.newName = parent.empty() ? std::string(leaf)
                                     : directories.at(keyOf(parent)) + "\\" + std::string(leaf);
    }
    return place;
  }

  // Counts the operation and tells whether the injected fault strikes it (with its error number).
  // A crash throws; after one, every operation throws.
  std::optional<int> begin(DiskOp op, std::string_view file, std::string_view otherFile = {}) {
    if (crashed) throw DiskCrash();
    ++operations;
    syncFails = false;
    if (fault.nth == 0 || (struck && !fault.persistent)) return std::nullopt;
    if (fault.op && *fault.op != op) return std::nullopt;
    if (fault.notDurable && !syncsDirectory(op)) return std::nullopt;
    if (!fault.file.empty() && !sameName(fault.file, file) &&
        (otherFile.empty() || !sameName(fault.file, otherFile))) {
      return std::nullopt;
    }
    if (++matches < fault.nth || (matches > fault.nth && !fault.persistent)) return std::nullopt;
    struck = true;
    if (fault.crash) {
      crashed = true;
      throw DiskCrash();
    }
    if (fault.notDurable) {
      syncFails = true;
      return std::nullopt;
    }
    return fault.error;
  }

  static bool syncsDirectory(DiskOp op) {
    switch (op) {
      case DiskOp::Erase:
      case DiskOp::Rename:
      case DiskOp::RenameAsIs:
      case DiskOp::Duplicate:
      case DiskOp::MakeDirectory:
      case DiskOp::RemoveDirectory:
      case DiskOp::MakeNameDurable: return true;
      default: return false;
    }
  }

  // The outcome of an operation that changed a directory's entries: its own, or, where it took place
  // and a fault fails the sync of its directory, kNotMadeDurable.
  int synced(int result) {
    const bool fails = std::exchange(syncFails, false);
    return result == 0 && fails ? kNotMadeDurable : result;
  }

  OpenFile* handle(FileHandle h) {
    auto it = handles.find(h);
    return it == handles.end() ? nullptr : &it->second;
  }

  std::string handleName(FileHandle h) {
    const OpenFile* file = handle(h);
    return file ? file->name : std::string();
  }

  FileHandle openHandle(std::shared_ptr<Inode> inode, std::string_view name, bool writable) {
    const FileHandle h = nextHandle++;
    handles.emplace(h, OpenFile{std::move(inode), std::string(name), writable, false, 0});
    return h;
  }
};

namespace {

// Copies up to `limit` bytes from the position on; gives the count copied.
std::size_t readAt(OpenFile& file, std::span<std::uint8_t> into, std::size_t limit) {
  const Bytes& data = file.inode->current;
  const std::uint64_t available = file.position < data.size() ? data.size() - file.position : 0;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>({into.size(), limit, available}));
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(file.position), count, into.begin());
  file.position += count;
  return count;
}

// Puts the bytes at `offset`; a file shorter than that grows with zeros up to it.
void putAt(OpenFile& file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  Bytes& data = file.inode->current;
  const std::uint64_t end = offset + bytes.size();
  if (data.size() < end) data.resize(static_cast<std::size_t>(end), 0);
  std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
  file.wrote = true;
}

void putAtPosition(OpenFile& file, std::span<const std::uint8_t> bytes) {
  putAt(file, file.position, bytes);
  file.position += bytes.size();
}

}  // namespace

MemoryDisk::MemoryDisk() : state_(std::make_unique<State>()) { state_->directories.emplace("", ""); }

MemoryDisk::~MemoryDisk() = default;

void MemoryDisk::addDirectory(std::string_view name) {
  std::size_t from = 0;
  while (!name.empty()) {
    const std::size_t next = name.find('\\', from);
    const std::string_view prefix = name.substr(0, next);
    if (state_->files.count(keyOf(prefix)) != 0) {
      throw std::logic_error("MemoryDisk: a file is in the way of directory " + std::string(name));
    }
    state_->directories.emplace(keyOf(prefix), std::string(prefix));
    if (next == std::string_view::npos) break;
    from = next + 1;
  }
}

void MemoryDisk::addFile(std::string_view name, Bytes contents, bool readOnly) {
  const std::size_t cut = name.rfind('\\');
  if (cut != std::string_view::npos) addDirectory(name.substr(0, cut));
  const std::string key = keyOf(name);
  if (state_->directories.count(key) != 0) {
    throw std::logic_error("MemoryDisk: a directory is in the way of file " + std::string(name));
  }
  auto inode = std::make_shared<Inode>(Inode{contents, contents, readOnly});
  state_->files[key] = FileEntry{std::string(name), std::move(inode)};
}

void MemoryDisk::setReadOnly(std::string_view name, bool readOnly) {
  auto it = state_->files.find(keyOf(name));
  if (it == state_->files.end()) throw std::logic_error("MemoryDisk: no file " + std::string(name));
  it->second.inode->readOnly = readOnly;
}

std::string readOnlyMend(std::string_view name) {
#ifdef _WIN32
  return "attrib -r " + std::string(name);
#else
  std::string typed(name);
  std::replace(typed.begin(), typed.end(), '\\', '/');
  return "chmod u+w " + typed;
#endif
}

void MemoryDisk::holdOpen(std::string_view name) { state_->held.insert(keyOf(name)); }

DenialCause MemoryDisk::whyDenied(std::string_view name) {
  const Place place = state_->find(name);
  if (place.error != 0 || place.kind != Kind::File) return {};
  if (state_->held.contains(place.key)) return {Denial::InUse, ""};
  // A read-only mark is the host's: the POSIX owner-write bit or the Windows read-only attribute,
  // mended as there, by the name on the disk.
  const FileEntry& file = state_->files.at(place.key);
  if (file.inode->readOnly) return {Denial::ReadOnlyFile, readOnlyMend(file.name)};
  return {};
}

std::optional<Bytes> MemoryDisk::contents(std::string_view name) const {
  const std::optional<std::string> tree = state_->treeName(name);
  if (!tree) return std::nullopt;
  auto it = state_->files.find(keyOf(*tree));
  if (it == state_->files.end()) return std::nullopt;
  return it->second.inode->current;
}

bool MemoryDisk::hasDirectory(std::string_view name) const {
  const std::optional<std::string> tree = state_->treeName(name);
  return tree && state_->directories.count(keyOf(*tree)) != 0;
}

bool MemoryDisk::sameFile(std::string_view a, std::string_view b) const {
  const std::optional<std::string> first = state_->treeName(a);
  const std::optional<std::string> second = state_->treeName(b);
  if (!first || !second) return false;
  auto one = state_->files.find(keyOf(*first));
  auto other = state_->files.find(keyOf(*second));
  return one != state_->files.end() && other != state_->files.end() && one->second.inode == other->second.inode;
}

std::uint64_t MemoryDisk::copiedBytes() const { return state_->copied; }

std::vector<std::string> MemoryDisk::directoryNames() const {
  std::vector<std::string> names;
  for (const auto& [key, name] : state_->directories) {
    if (!key.empty()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> MemoryDisk::fileNames() const {
  std::vector<std::string> names;
  for (const auto& [key, entry] : state_->files) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

void MemoryDisk::injectFault(DiskFault fault) {
  state_->fault = std::move(fault);
  state_->matches = 0;
  state_->struck = false;
}

std::uint64_t MemoryDisk::operations() const { return state_->operations; }

bool MemoryDisk::faultStruck() const { return state_->struck; }

std::map<std::string, Bytes> MemoryDisk::durableFiles() const {
  std::map<std::string, Bytes> files;
  for (const auto& [key, entry] : state_->files) files[entry.name] = entry.inode->durable;
  return files;
}

std::size_t MemoryDisk::openHandles() const { return state_->handles.size(); }

std::uint64_t MemoryDisk::reserved(std::string_view name) const {
  auto it = state_->files.find(keyOf(name));
  return it == state_->files.end() ? 0 : it->second.inode->reserved;
}

int MemoryDisk::open(std::string_view name, OpenMode mode, FileHandle& handle) {
  handle = kNotOpen;
  if (auto error = state_->begin(DiskOp::Open, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  if (place.kind == Kind::None) return kFileNotFound;
  if (place.kind == Kind::Directory) return kAccessDenied;
  if (state_->held.contains(place.key)) return kAccessDenied;
  const auto& inode = state_->files.at(place.key).inode;
  const bool writable = mode == OpenMode::ReadWrite;
  if (writable && inode->readOnly) return kAccessDenied;
  handle = state_->openHandle(inode, name, writable);
  return 0;
}

int MemoryDisk::create(std::string_view name, std::string_view /*replacing*/, FileHandle& handle) {
  handle = kNotOpen;
  if (auto error = state_->begin(DiskOp::Create, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  if (place.kind == Kind::Directory) return kAccessDenied;
  std::shared_ptr<Inode> inode;
  if (place.kind == Kind::File) {
    // What was left under the name is let go, never written through (another link to it keeps its
    // bytes), and the new file keeps the name as it was.
    FileEntry& entry = state_->files.at(place.key);
    if (entry.inode->readOnly) return kAccessDenied;
    entry.inode = std::make_shared<Inode>();
    inode = entry.inode;
  } else {
    inode = std::make_shared<Inode>();
    state_->files[place.key] = FileEntry{place.newName, inode};
  }
  handle = state_->openHandle(std::move(inode), name, true);
  return 0;
}

int MemoryDisk::read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  const auto error = state_->begin(DiskOp::Read, state_->handleName(handle));
  OpenFile* file = state_->handle(handle);
  if (error) {
    // A short read delivers about half of what was asked.
    if (*error == kReadPastEnd && file) got = readAt(*file, into, into.size() / 2);
    return *error;
  }
  if (!file) return kFileNotOpen;
  got = readAt(*file, into, into.size());
  return got == into.size() ? 0 : kReadPastEnd;
}

int MemoryDisk::write(FileHandle handle, std::span<const std::uint8_t> bytes) {
  const auto error = state_->begin(DiskOp::Write, state_->handleName(handle));
  OpenFile* file = state_->handle(handle);
  if (error) {
    // A short write puts about half of the bytes on the disk.
    if (*error == kDiskWriteFailed && file && file->writable) putAtPosition(*file, bytes.first(bytes.size() / 2));
    return *error;
  }
  if (!file) return kFileNotOpen;
  if (!file->writable) return kAccessDenied;
  putAtPosition(*file, bytes);
  return 0;
}

int MemoryDisk::writeAt(FileHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const auto error = state_->begin(DiskOp::Write, state_->handleName(handle));
  OpenFile* file = state_->handle(handle);
  if (error) {
    // A short write puts about half of the bytes on the disk.
    if (*error == kDiskWriteFailed && file && file->writable) putAt(*file, offset, bytes.first(bytes.size() / 2));
    return *error;
  }
  if (!file) return kFileNotOpen;
  if (!file->writable) return kAccessDenied;
  putAt(*file, offset, bytes);
  return 0;
}

int MemoryDisk::reserve(FileHandle handle, std::uint64_t bytes) {
  if (auto error = state_->begin(DiskOp::Reserve, state_->handleName(handle))) return *error;
  OpenFile* file = state_->handle(handle);
  if (!file) return kFileNotOpen;
  if (!file->writable) return kAccessDenied;
  file->inode->reserved = bytes;
  return 0;
}

int MemoryDisk::startWriteback(FileHandle handle, std::uint64_t /*offset*/, std::uint64_t /*length*/) {
  // Writeback that has only been started makes nothing durable: a crash keeps what the last close
  // synced, as ever.
  if (auto error = state_->begin(DiskOp::Writeback, state_->handleName(handle))) return *error;
  OpenFile* file = state_->handle(handle);
  if (!file) return kFileNotOpen;
  return file->writable ? 0 : kAccessDenied;
}

int MemoryDisk::dropCache(FileHandle handle, std::uint64_t /*offset*/, std::uint64_t /*length*/) {
  if (auto error = state_->begin(DiskOp::DropCache, state_->handleName(handle))) return *error;
  return state_->handle(handle) ? 0 : kFileNotOpen;
}

int MemoryDisk::flush(FileHandle handle) {
  if (auto error = state_->begin(DiskOp::Flush, state_->handleName(handle))) return *error;
  return state_->handle(handle) ? 0 : kFileNotOpen;
}

int MemoryDisk::size(FileHandle handle, std::uint64_t& bytes) {
  bytes = 0;
  if (auto error = state_->begin(DiskOp::Size, state_->handleName(handle))) return *error;
  const OpenFile* file = state_->handle(handle);
  if (!file) return kFileNotOpen;
  bytes = file->inode->current.size();
  return 0;
}

int MemoryDisk::allocated(FileHandle handle, std::uint64_t& bytes) {
  bytes = 0;
  if (auto error = state_->begin(DiskOp::Allocated, state_->handleName(handle))) return *error;
  const OpenFile* file = state_->handle(handle);
  if (!file) return kFileNotOpen;
  bytes = file->inode->allocated.value_or((file->inode->current.size() + 4095) / 4096 * 4096);
  return 0;
}

void MemoryDisk::setAllocated(std::string_view name, std::uint64_t bytes) {
  auto it = state_->files.find(keyOf(name));
  if (it == state_->files.end()) throw std::logic_error("MemoryDisk: no file " + std::string(name));
  it->second.inode->allocated = bytes;
}

int MemoryDisk::seek(FileHandle handle, std::uint64_t position) {
  if (auto error = state_->begin(DiskOp::Seek, state_->handleName(handle))) return *error;
  OpenFile* file = state_->handle(handle);
  if (!file) return kFileNotOpen;
  file->position = position;
  return 0;
}

int MemoryDisk::close(FileHandle handle) {
  const auto error = state_->begin(DiskOp::Close, state_->handleName(handle));
  auto it = state_->handles.find(handle);
  if (it == state_->handles.end()) return error.value_or(kFileNotOpen);
  // A failed close frees the handle all the same, but nothing it wrote is made durable.
  if (!error && it->second.wrote) it->second.inode->durable = it->second.inode->current;
  state_->handles.erase(it);
  return error.value_or(0);
}

int MemoryDisk::checkErasable(std::string_view name) {
  if (auto error = state_->begin(DiskOp::CheckErasable, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  if (place.kind == Kind::None) return kFileNotFound;
  if (place.kind == Kind::Directory) return kAccessDenied;
  if (state_->held.contains(place.key)) return kAccessDenied;
  return state_->files.at(place.key).inode->readOnly ? kAccessDenied : 0;
}

int MemoryDisk::checkCreatable(std::string_view name, std::string_view /*replacing*/) {
  if (auto error = state_->begin(DiskOp::CheckCreatable, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  if (place.kind == Kind::Directory) return kAccessDenied;
  if (place.kind == Kind::File && state_->files.at(place.key).inode->readOnly) return kAccessDenied;
  return 0;
}

int MemoryDisk::checkWritable(std::string_view name) {
  if (auto error = state_->begin(DiskOp::CheckWritable, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  if (place.kind == Kind::None) return kFileNotFound;
  if (place.kind == Kind::Directory) return kAccessDenied;
  if (state_->held.contains(place.key)) return kAccessDenied;
  return state_->files.at(place.key).inode->readOnly ? kAccessDenied : 0;
}

int MemoryDisk::room(std::string_view name, std::string_view /*replacing*/, DiskRoom& room) {
  room = {};
  if (auto error = state_->begin(DiskOp::Room, name)) return *error;
  const Place place = state_->find(name);
  // Below the outside directory the room is that of where the file would go, made or not yet.
  if (place.error != 0 && !(isOutsideName(name) && state_->outside)) return place.error;
  const auto [number, setup] = state_->fileSystemOfName(name);
  room.freeBytes = setup.freeBytes;
  room.fileSystem = number;
  room.blockSize = 4096;
  room.freeFiles = setup.freeFiles;
  room.outlivesRestart = setup.outlivesRestart;
  return 0;
}

void MemoryDisk::setFreeSpace(std::uint64_t bytes) { state_->freeSpace = bytes; }

void MemoryDisk::setHardLinks(bool hardLinks) { state_->hardLinks = hardLinks; }

void MemoryDisk::mountFileSystem(std::string_view directory, FileSystemSetup setup) {
  addDirectory(directory);
  const std::uint64_t number = state_->mounts.size() + 1;
  state_->mounts[keyOf(directory)] = {number, setup};
}

int MemoryDisk::roomTaken(std::string_view name, std::uint64_t& bytes, std::uint64_t& fileSystem) {
  bytes = fileSystem = 0;
  if (auto error = state_->begin(DiskOp::RoomTaken, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  if (place.kind != Kind::File) return kFileNotFound;
  const auto& inode = state_->files.at(place.key).inode;
  const std::uint64_t held = std::max<std::uint64_t>(inode->current.size(), inode->reserved);
  bytes = (held + 4095) / 4096 * 4096;
  fileSystem = state_->fileSystemOfName(name).first;
  return 0;
}

void MemoryDisk::setLink(std::string_view name, LinkLook look) { state_->links[keyOf(name)] = std::move(look); }

int MemoryDisk::lookAtLink(std::string_view name, LinkLook& look) {
  look = {};
  if (auto error = state_->begin(DiskOp::LookAtLink, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  if (auto link = state_->links.find(keyOf(name)); link != state_->links.end()) look = link->second;
  return 0;
}

void MemoryDisk::setFileFacts(std::string_view name, FileFacts facts) {
  state_->facts[keyOf(state_->treeName(name).value_or(std::string(name)))] = std::move(facts);
}

int MemoryDisk::lookAtFile(std::string_view name, FileFacts& facts) {
  facts = {};
  if (auto error = state_->begin(DiskOp::LookAtFile, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  if (place.kind == Kind::None) return kFileNotFound;
  if (auto told = state_->facts.find(place.key); told != state_->facts.end()) facts = told->second;
  facts.device = 0;
  if (place.kind == Kind::Directory) {
    facts.kind = FileFacts::Kind::Directory;
    facts.inode = state_->directoryIdentity(place.key);
    return 0;
  }
  const std::shared_ptr<Inode>& inode = state_->files.at(place.key).inode;
  facts.inode = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(inode.get()));
  std::uint64_t links = 0;
  for (const auto& [key, entry] : state_->files) links += entry.inode == inode ? 1 : 0;
  facts.links = std::max(facts.links, links);
  return 0;
}

int MemoryDisk::erase(std::string_view name) {
  if (auto error = state_->begin(DiskOp::Erase, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  if (place.kind == Kind::None) return kFileNotFound;
  if (place.kind == Kind::Directory) return kAccessDenied;
  auto it = state_->files.find(place.key);
  if (it->second.inode->readOnly) return kAccessDenied;
  state_->files.erase(it);  // open handles keep the contents until they close
  return state_->synced(0);
}

int MemoryDisk::rename(std::string_view from, std::string_view to, bool replace) {
  if (auto error = state_->begin(DiskOp::Rename, from, to)) return *error;
  return state_->synced(state_->move(state_->find(from), state_->find(to), replace));
}

void MemoryDisk::placeOutside(std::string_view hostPath) {
  std::string tree;
  std::size_t from = 0;
  while (from <= hostPath.size()) {
    const std::size_t cut = hostPath.find_first_of("/\\", from);
    const std::string_view part = hostPath.substr(from, cut == std::string_view::npos ? cut : cut - from);
    if (!part.empty() && part != ".") tree += (tree.empty() ? "" : "\\") + std::string(part);
    if (cut == std::string_view::npos) break;
    from = cut + 1;
  }
  state_->outside = tree;
}

int MemoryDisk::duplicate(std::string_view from, std::string_view to, std::string_view /*replacing*/, bool mayLink,
                          Duplication& made) {
  made = Duplication::Copy;
  if (auto error = state_->begin(DiskOp::Duplicate, from, to)) return *error;
  const Place source = state_->find(from);
  if (source.error != 0) return source.error;
  if (source.kind == Kind::None) return kFileNotFound;
  if (source.kind == Kind::Directory) return kAccessDenied;
  const Place target = state_->find(to);
  if (target.error != 0) return target.error;
  if (target.kind != Kind::None) return kAccessDenied;
  const auto [sourceSystem, setup] = state_->fileSystemOfName(from);
  const std::shared_ptr<Inode>& inode = state_->files.at(source.key).inode;
  if (mayLink && setup.hardLinks && state_->fileSystemOfName(to).first == sourceSystem) {
    state_->files[target.key] = FileEntry{target.newName, inode};
    made = Duplication::Link;
    return state_->synced(0);
  }
  // A copy is written whole and made durable before it is told made.
  auto copy = std::make_shared<Inode>(Inode{inode->current, inode->current, inode->readOnly});
  state_->copied += inode->current.size();
  state_->files[target.key] = FileEntry{target.newName, std::move(copy)};
  return state_->synced(0);
}

int MemoryDisk::checkDuplicate(std::string_view from, std::string_view to, Duplication& way) {
  way = Duplication::Copy;
  if (auto error = state_->begin(DiskOp::CheckDuplicate, from, to)) return *error;
  const Place source = state_->find(from);
  if (source.error != 0) return source.error;
  if (source.kind == Kind::None) return kFileNotFound;
  if (source.kind == Kind::Directory) return kAccessDenied;
  const auto [sourceSystem, setup] = state_->fileSystemOfName(from);
  if (setup.hardLinks && state_->fileSystemOfName(to).first == sourceSystem) way = Duplication::Link;
  return 0;
}

int MemoryDisk::makeDirectory(std::string_view name) {
  if (auto error = state_->begin(DiskOp::MakeDirectory, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  if (place.kind != Kind::None) return kAccessDenied;
  state_->directories.emplace(place.key, place.newName);
  return state_->synced(0);
}

int MemoryDisk::removeDirectory(std::string_view name) {
  if (auto error = state_->begin(DiskOp::RemoveDirectory, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  if (place.kind == Kind::None) return kFileNotFound;
  if (place.kind == Kind::File || place.key.empty() || state_->entriesOf(place.key) != 0) return kAccessDenied;
  state_->directories.erase(place.key);
  ++state_->directoryRemovals[place.key];
  return state_->synced(0);
}

int MemoryDisk::countEntries(std::string_view name, std::uint64_t& entries) {
  entries = 0;
  if (auto error = state_->begin(DiskOp::CountEntries, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  if (place.kind == Kind::None) return kFileNotFound;
  if (place.kind == Kind::File) return kAccessDenied;
  entries = state_->entriesOf(place.key);
  return 0;
}

int MemoryDisk::renameAsIs(std::string_view from, std::string_view to) {
  if (auto error = state_->begin(DiskOp::RenameAsIs, from, to)) return *error;
  // The disk keeps no mode, owner or times of its own beside the read-only mark, which is the file's:
  // a rename that replaces is all there is to it.
  return state_->synced(state_->move(state_->find(from), state_->find(to), /*replace=*/true));
}

int MemoryDisk::makeNameDurable(std::string_view name) {
  if (auto error = state_->begin(DiskOp::MakeNameDurable, name)) return *error;
  const Place place = state_->find(name);
  if (place.error != 0) return place.error;
  // Every name on this disk is durable from the moment it is made, but for a fault that fails the sync.
  return state_->synced(place.kind == Kind::File ? 0 : kFileNotFound);
}

}  // namespace quorvex::testsupport
