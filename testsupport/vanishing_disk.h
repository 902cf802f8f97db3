// A test disk on which a file vanishes while its erasure is checked, so that the rename which follows
// finds its name free: the one way a delete alert can be followed by a rename that works.
#pragma once

#include "testsupport/forwarding_disk.h"

namespace quorvex::testsupport {

class VanishingDisk final : public ForwardingDisk {
 public:
  using ForwardingDisk::ForwardingDisk;

  int checkErasable(std::string_view name) override {
    below().erase(name);
    return kAccessDenied;
  }
};

}  // namespace quorvex::testsupport
