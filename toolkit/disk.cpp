/*
 * Names the disk operations as text, and builds and recognises the names that lie in the directory
 * outside the game's. Both name functions rest on one form: kOutside alone, or kOutside, a
 * backslash and a game name.
 */
#include "toolkit/disk.h"

namespace quorvex {

std::string_view diskOpName(DiskOp op) {
  // There is no default, so a compiler can warn when a new DiskOp has no name here; the return
  // after the switch serves values outside the list.
  switch (op) {
    case DiskOp::Open: return "open";
    case DiskOp::Create: return "create";
    case DiskOp::Read: return "read";
    case DiskOp::Write: return "write";
    case DiskOp::Flush: return "flush";
    case DiskOp::Size: return "size";
    case DiskOp::Seek: return "seek";
    case DiskOp::Close: return "close";
    case DiskOp::CheckErasable: return "check-erasable";
    case DiskOp::Erase: return "erase";
    case DiskOp::Rename: return "rename";
    case DiskOp::CheckCreatable: return "check-creatable";
    case DiskOp::CheckWritable: return "check-writable";
    case DiskOp::Room: return "room";
    case DiskOp::RoomTaken: return "room-taken";
    case DiskOp::LookAtLink: return "look-at-link";
    case DiskOp::Reserve: return "reserve";
    case DiskOp::Writeback: return "writeback";
    case DiskOp::DropCache: return "drop-cache";
    case DiskOp::Duplicate: return "duplicate";
    case DiskOp::CheckDuplicate: return "check-duplicate";
    case DiskOp::MakeDirectory: return "make-directory";
    case DiskOp::RemoveDirectory: return "remove-directory";
    case DiskOp::CountEntries: return "count-entries";
    case DiskOp::RenameAsIs: return "rename-as-is";
    case DiskOp::MakeNameDurable: return "make-name-durable";
    case DiskOp::LookAtFile: return "look-at-file";
    case DiskOp::Allocated: return "allocated";
  }
  return "operation";
}

std::string outsideName(std::string_view name) { return std::string(kOutside) + "\\" + std::string(name); }

bool isOutsideName(std::string_view name) {
  // The size is tested first, so the index is never past the end. ":" and ":\DATA" are outside
  // names, ":DATA" is not.
  return name.starts_with(kOutside) && (name.size() == kOutside.size() || name[kOutside.size()] == '\\');
}

}  // namespace quorvex
