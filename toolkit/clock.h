// The calendar date, taken through a small interface so that tests can set it, midnight included.
#pragma once

#include <functional>

namespace quorvex {

struct CalendarDate {
  int year = 2000;
  int month = 1;
  int day = 1;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual CalendarDate today() = 0;
};

// The host's local calendar date.
class SystemClock final : public Clock {
 public:
  CalendarDate today() override;
};

// A clock for tests: a fixed date, or one computed from the number of earlier calls (to pass midnight
// in the middle of a file).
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

}  // namespace quorvex
