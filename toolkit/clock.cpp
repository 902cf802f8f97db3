/*
 * Reads the local calendar date through std::time and localtime_r, and keeps the last answer with
 * its second.
 */
#include "toolkit/clock.h"

#include <ctime>

namespace quorvex {

CalendarDate SystemClock::today() {
  const std::time_t now = std::time(nullptr);
  if (read_ && static_cast<std::int64_t>(now) == second_) return date_;
  std::tm local{};
  localtime_r(&now, &local);
  second_ = static_cast<std::int64_t>(now);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
  date_ = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  read_ = true;
  return date_;
}

}  // namespace quorvex
