/*
 * Each override appends a record, forwards the call through ForwardingDisk and then stores the
 * result in that record, so the order of the records is the order in which the calls began.
 * Operations on a handle get their file name from names_, which a successful open or create fills
 * and close empties. The two free functions at the end read a finished record by operation numbers
 * that start at 1.
 */
#include "testsupport/tracing_disk.h"

namespace quorvex::testsupport {

// The result starts as 0 and stays so if the forwarded call throws, so a 0 in the last record of a
// crashed run does not prove success. The returned reference holds only until the next record is
// appended, because the vector may move its elements.
TracedOperation& TracingDisk::note(DiskOp op, std::string file, FileHandle handle) {
  operations_.push_back({op, std::move(file), OpenMode::Read, handle, 0});
  return operations_.back();
}

// Gives an empty name for a handle that is not in names_, such as one whose open failed or one
// already closed. A rename does not touch names_, so an open handle keeps the name it was opened
// under.
std::string TracingDisk::nameOf(FileHandle handle) const {
  auto it = names_.find(handle);
  return it == names_.end() ? std::string() : it->second;
}

int TracingDisk::open(std::string_view name, OpenMode mode, FileHandle& handle) {
  // The index of the record that note is about to append. Unlike a reference, it stays good should
  // the vector grow during the forwarded call.
  const std::size_t at = operations_.size();
  note(DiskOp::Open, std::string(name)).mode = mode;
  const int result = ForwardingDisk::open(name, mode, handle);
  operations_[at].result = result;
  // The handle is known only after the call; until then the record holds kNotOpen.
  operations_[at].handle = handle;
  // Only a successful open registers the name. Assigning through the index also replaces an old
  // name if the disk hands out the same handle value again.
  if (result == 0) names_[handle] = std::string(name);
  return result;
}

int TracingDisk::create(std::string_view name, std::string_view replacing, FileHandle& handle) {
  const std::size_t at = operations_.size();
  // The mode is set by hand because create has no mode parameter. The name in `replacing` is
  // passed on but not recorded.
  note(DiskOp::Create, std::string(name)).mode = OpenMode::ReadWrite;
  const int result = ForwardingDisk::create(name, replacing, handle);
  operations_[at].result = result;
  operations_[at].handle = handle;
  if (result == 0) names_[handle] = std::string(name);
  return result;
}

int TracingDisk::read(FileHandle handle, std::span<std::uint8_t> into, std::size_t& got) {
  const std::size_t at = operations_.size();
  note(DiskOp::Read, nameOf(handle), handle);
  // The right side of the assignment is evaluated first, so operations_[at] is looked up after the
  // forwarded call has returned. The other one-line returns below rely on the same order.
  return operations_[at].result = ForwardingDisk::read(handle, into, got);
}

int TracingDisk::write(FileHandle handle, std::span<const std::uint8_t> bytes) {
  const std::size_t at = operations_.size();
  note(DiskOp::Write, nameOf(handle), handle);
  return operations_[at].result = ForwardingDisk::write(handle, bytes);
}

int TracingDisk::writeAt(FileHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const std::size_t at = operations_.size();
  // Recorded as the same operation as a plain write, and without its offset, so the record does
  // not tell the two apart.
  note(DiskOp::Write, nameOf(handle), handle);
  return operations_[at].result = ForwardingDisk::writeAt(handle, offset, bytes);
}

int TracingDisk::reserve(FileHandle handle, std::uint64_t bytes) {
  const std::size_t at = operations_.size();
  note(DiskOp::Reserve, nameOf(handle), handle);
  return operations_[at].result = ForwardingDisk::reserve(handle, bytes);
}

int TracingDisk::startWriteback(FileHandle handle, std::uint64_t offset, std::uint64_t length) {
  const std::size_t at = operations_.size();
  note(DiskOp::Writeback, nameOf(handle), handle);
  return operations_[at].result = ForwardingDisk::startWriteback(handle, offset, length);
}

int TracingDisk::dropCache(FileHandle handle, std::uint64_t offset, std::uint64_t length) {
  const std::size_t at = operations_.size();
  note(DiskOp::DropCache, nameOf(handle), handle);
  // The range is stored before forwarding, so it is in the record even if the call throws. Other
  // calls that take a range, such as startWriteback, leave these fields at 0.
  operations_[at].offset = offset;
  operations_[at].length = length;
  return operations_[at].result = ForwardingDisk::dropCache(handle, offset, length);
}

int TracingDisk::flush(FileHandle handle) {
  const std::size_t at = operations_.size();
  note(DiskOp::Flush, nameOf(handle), handle);
  return operations_[at].result = ForwardingDisk::flush(handle);
}

int TracingDisk::size(FileHandle handle, std::uint64_t& bytes) {
  const std::size_t at = operations_.size();
  note(DiskOp::Size, nameOf(handle), handle);
  return operations_[at].result = ForwardingDisk::size(handle, bytes);
}

int TracingDisk::allocated(FileHandle handle, std::uint64_t& bytes) {
  const std::size_t at = operations_.size();
  note(DiskOp::Allocated, nameOf(handle), handle);
  return operations_[at].result = ForwardingDisk::allocated(handle, bytes);
}

int TracingDisk::seek(FileHandle handle, std::uint64_t position) {
  const std::size_t at = operations_.size();
  note(DiskOp::Seek, nameOf(handle), handle);
  return operations_[at].result = ForwardingDisk::seek(handle, position);
}

int TracingDisk::close(FileHandle handle) {
  const std::size_t at = operations_.size();
  // The name must be looked up before the erase below, or the record of the close would have an
  // empty file.
  note(DiskOp::Close, nameOf(handle), handle);
  // The name goes whatever the close returns, so later operations on this handle are recorded
  // without a name, even after a failed close.
  names_.erase(handle);
  return operations_[at].result = ForwardingDisk::close(handle);
}

int TracingDisk::checkErasable(std::string_view name) {
  const std::size_t at = operations_.size();
  note(DiskOp::CheckErasable, std::string(name));
  return operations_[at].result = ForwardingDisk::checkErasable(name);
}

int TracingDisk::checkCreatable(std::string_view name, std::string_view replacing) {
  const std::size_t at = operations_.size();
  note(DiskOp::CheckCreatable, std::string(name));
  return operations_[at].result = ForwardingDisk::checkCreatable(name, replacing);
}

int TracingDisk::checkWritable(std::string_view name) {
  const std::size_t at = operations_.size();
  note(DiskOp::CheckWritable, std::string(name));
  return operations_[at].result = ForwardingDisk::checkWritable(name);
}

int TracingDisk::room(std::string_view name, std::string_view replacing, DiskRoom& room) {
  const std::size_t at = operations_.size();
  note(DiskOp::Room, std::string(name));
  return operations_[at].result = ForwardingDisk::room(name, replacing, room);
}

int TracingDisk::roomTaken(std::string_view name, std::uint64_t& bytes, std::uint64_t& fileSystem) {
  const std::size_t at = operations_.size();
  note(DiskOp::RoomTaken, std::string(name));
  return operations_[at].result = ForwardingDisk::roomTaken(name, bytes, fileSystem);
}

int TracingDisk::lookAtFile(std::string_view name, FileFacts& facts) {
  const std::size_t at = operations_.size();
  note(DiskOp::LookAtFile, std::string(name));
  return operations_[at].result = ForwardingDisk::lookAtFile(name, facts);
}

int TracingDisk::lookAtLink(std::string_view name, LinkLook& look) {
  const std::size_t at = operations_.size();
  note(DiskOp::LookAtLink, std::string(name));
  return operations_[at].result = ForwardingDisk::lookAtLink(name, look);
}

int TracingDisk::erase(std::string_view name) {
  const std::size_t at = operations_.size();
  note(DiskOp::Erase, std::string(name));
  return operations_[at].result = ForwardingDisk::erase(name);
}

int TracingDisk::rename(std::string_view from, std::string_view to, bool replace) {
  const std::size_t at = operations_.size();
  // Both names share the one file field, as in "A.TMP to A.DAT". Such a record therefore equals
  // neither name when isExistenceTest compares files.
  note(DiskOp::Rename, std::string(from) + " to " + std::string(to));
  return operations_[at].result = ForwardingDisk::rename(from, to, replace);
}

int TracingDisk::duplicate(std::string_view from, std::string_view to, std::string_view replacing, bool mayLink,
                           Duplication& made) {
  const std::size_t at = operations_.size();
  note(DiskOp::Duplicate, std::string(from) + " to " + std::string(to));
  return operations_[at].result = ForwardingDisk::duplicate(from, to, replacing, mayLink, made);
}

int TracingDisk::checkDuplicate(std::string_view from, std::string_view to, Duplication& way) {
  const std::size_t at = operations_.size();
  note(DiskOp::CheckDuplicate, std::string(from) + " to " + std::string(to));
  return operations_[at].result = ForwardingDisk::checkDuplicate(from, to, way);
}

int TracingDisk::makeDirectory(std::string_view name) {
  const std::size_t at = operations_.size();
  note(DiskOp::MakeDirectory, std::string(name));
  return operations_[at].result = ForwardingDisk::makeDirectory(name);
}

int TracingDisk::removeDirectory(std::string_view name) {
  const std::size_t at = operations_.size();
  note(DiskOp::RemoveDirectory, std::string(name));
  return operations_[at].result = ForwardingDisk::removeDirectory(name);
}

int TracingDisk::countEntries(std::string_view name, std::uint64_t& entries) {
  const std::size_t at = operations_.size();
  note(DiskOp::CountEntries, std::string(name));
  return operations_[at].result = ForwardingDisk::countEntries(name, entries);
}

int TracingDisk::renameAsIs(std::string_view from, std::string_view to) {
  const std::size_t at = operations_.size();
  note(DiskOp::RenameAsIs, std::string(from) + " to " + std::string(to));
  return operations_[at].result = ForwardingDisk::renameAsIs(from, to);
}

int TracingDisk::makeNameDurable(std::string_view name) {
  const std::size_t at = operations_.size();
  note(DiskOp::MakeNameDurable, std::string(name));
  return operations_[at].result = ForwardingDisk::makeNameDurable(name);
}

std::string describe(const std::vector<TracedOperation>& operations, std::uint64_t nth) {
  std::string text = "#" + std::to_string(nth);
  // Numbers start at 1, so 0 names no operation. With 12 records, 12 reads operations[11] and 13
  // gives "#13 (beyond the clean run)".
  if (nth == 0 || nth > operations.size()) return text + " (beyond the clean run)";
  const TracedOperation& op = operations[nth - 1];
  return text + " " + std::string(diskOpName(op.op)) + " " + op.file;
}

bool isExistenceTest(const std::vector<TracedOperation>& operations, std::uint64_t nth) {
  // The last operation is turned down as well, since the test below needs the one that follows it:
  // with 5 records, 4 is the highest number that can give true.
  if (nth == 0 || nth >= operations.size()) return false;
  const TracedOperation& open = operations[nth - 1];
  // Only an open that succeeded and was not for reading and writing can qualify.
  if (open.op != DiskOp::Open || open.mode == OpenMode::ReadWrite || open.result != 0) return false;
  // Because nth counts from 1, index nth is already the following operation.
  const TracedOperation& next = operations[nth];
  // The handles must match; a close of some other file right after the open proves nothing about
  // this one.
  if (next.op == DiskOp::Close && next.handle == open.handle) return true;
  // The first open of a file in the whole run is where the run learns whether it is there.
  for (std::uint64_t k = 0; k + 1 < nth; ++k) {
    // An earlier record of any kind with this name counts, not just an open. The names are
    // compared exactly, so a different spelling or case passes for another file.
    if (operations[k].file == open.file) return false;
  }
  return true;
}

}  // namespace quorvex::testsupport
