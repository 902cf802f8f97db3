/*
 * Counts calls under a fixed date too; a function gets 0 first.
 */
#include "testsupport/set_clock.h"

namespace quorvex::testsupport {

CalendarDate SetClock::today() {
  int call = calls_++;
  return dateOfCall_ ? dateOfCall_(call) : date_;
}

}  // namespace quorvex::testsupport
