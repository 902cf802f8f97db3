// The calendar date, taken through a small interface so that tests can set it, midnight included.
#pragma once

#include <cstdint>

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

// The host's local calendar date. A run reads it for every record that takes a date, so the time is
// turned into a date only when the second has changed since the last reading.
class SystemClock final : public Clock {
 public:
  CalendarDate today() override;

 private:
  std::int64_t second_ = 0;
  CalendarDate date_{};
  bool read_ = false;
};

}  // namespace quorvex
