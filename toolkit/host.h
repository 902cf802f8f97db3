// What a run works through: its console, its disk and its clock.
#pragma once

#include "toolkit/clock.h"
#include "toolkit/console.h"
#include "toolkit/disk.h"

namespace quorvex {

struct Host {
  Console& console;
  Disk& disk;
  Clock& clock;
};

}  // namespace quorvex
