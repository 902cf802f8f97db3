#include "toolkit/clock.h"

#include <windows.h>

namespace quorvex {

CalendarDate SystemClock::today() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {local.wYear, local.wMonth, local.wDay};
}

}  // namespace quorvex
