// The calendar date, taken through a small interface so that tests can set it, midnight included.
#pragma once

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

}  // namespace quorvex
