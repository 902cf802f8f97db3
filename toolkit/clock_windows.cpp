/*
 * Reads the local calendar date through the Win32 time calls, and keeps the last answer with its
 * second.
 */
#include "toolkit/clock.h"

#include <windows.h>

namespace quorvex {

CalendarDate SystemClock::today() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // FILETIME counts steps of 100 nanoseconds, 10,000,000 to the second, so 25,000,000 steps give
  // 2.
  const std::int64_t second =
      static_cast<std::int64_t>(((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000000);
  if (read_ && second == second_) return date_;
  SYSTEMTIME local{};
  GetLocalTime(&local);
  second_ = second;
  date_ = {local.wYear, local.wMonth, local.wDay};
  read_ = true;
  return date_;
}

}  // namespace quorvex
