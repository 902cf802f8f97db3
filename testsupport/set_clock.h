// A clock for tests: a fixed date, or one computed from the number of earlier calls (to pass
// midnight in the middle of a file).
#pragma once

#include <functional>

#include "toolkit/clock.h"

namespace quorvex::testsupport {

class SetClock final : public Clock {
 public:
  explicit SetClock(CalendarDate date) : date_(date) {}
  explicit SetClock(std::function<CalendarDate(int call)> dateOfCall) : dateOfCall_(std::move(dateOfCall)) {}
  void set(CalendarDate date) { date_ = date; dateOfCall_ = nullptr; }
  int calls() const { return calls_; }
  CalendarDate today() override;

 private:
  CalendarDate date_{};
  std::function<CalendarDate(int)> dateOfCall_;
  int calls_ = 0;
};

}  // namespace quorvex::testsupport
