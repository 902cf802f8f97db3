#include "toolkit/disk.h"

namespace quorvex {

std::string_view diskOpName(DiskOp op) {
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
    case DiskOp::FreeSpace: return "free-space";
  }
  return "operation";
}

}  // namespace quorvex
