// Field values that conversions generate, as the game defines them: the date of the run as text and
// random code texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/clock.h"

namespace quorvex {

// The characters a code text is drawn from: A to Z, a to z, #, $, % and 0 to 9.
inline constexpr std::string_view kCodeAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%0123456789";
static_assert(kCodeAlphabet.size() == 65);

// A date as MMDDYYYY.
std::string dateText(const CalendarDate& date);

// Today as MMDDYYYY, read from the clock anew on each call.
std::string currentDateText(Clock& clock);

// Where a conversion gets today's date text from, once for each record that takes it.
class DateSource {
 public:
  // Today as MMDDYYYY; the text stays valid until the next call.
  virtual std::string_view today() = 0;

 protected:
  ~DateSource() = default;
};

// Today's date from a clock, as a run's conversions take it: the clock is read at every call, but
// the text is made anew only when the clock shows another day than at the call before.
class ClockDates final : public DateSource {
 public:
  explicit ClockDates(Clock& clock) : clock_(clock) {}
  std::string_view today() override;
  // The text the latest call gave, or nothing before the first.
  std::optional<std::string_view> latest() const;

 private:
  Clock& clock_;
  CalendarDate date_{};
  std::string text_;
  bool read_ = false;
};

// The run's code generator: a 32-bit linear congruential state that starts at 0, so every run draws
// the same sequence of codes.
class RandomGenerator {
 public:
  // A number from 0 to n-1. Inline: a player record draws fifteen of them.
  std::uint32_t draw(std::uint32_t n) {
    state_ = state_ * kMultiplier + kIncrement;  // modulo 2^32 by unsigned wrap-around
    ++draws_;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * n) >> 32);
  }
  // Moves the state on as `count` draws would, in a number of steps that grows with the logarithm of
  // `count` only.
  void skip(std::uint64_t count);
  std::uint32_t state() const { return state_; }
  std::uint64_t draws() const { return draws_; }
  friend bool operator==(const RandomGenerator&, const RandomGenerator&) = default;

 private:
  static constexpr std::uint32_t kMultiplier = 134775813u;
  static constexpr std::uint32_t kIncrement = 1u;
  std::uint32_t state_ = 0;
  std::uint64_t draws_ = 0;
};

// `length` characters (0 to 255) drawn from the 65-character code alphabet, at most 70 kept.
std::string randomCode(RandomGenerator& generator, int length);

// Draws and drops what `codes` codes of `length` characters would draw.
void skipCodes(RandomGenerator& generator, std::uint64_t codes, int length);

}  // namespace quorvex
