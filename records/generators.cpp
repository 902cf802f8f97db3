#include "records/generators.h"

#include <array>

namespace quorvex {

namespace {

// Two digits at least, with a leading zero where needed; four for the year.
std::string padded(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

std::string dateText(const CalendarDate& date) {
  return padded(date.month, 2) + padded(date.day, 2) + padded(date.year, 4);
}

std::string currentDateText(Clock& clock) { return dateText(clock.today()); }

std::string_view ClockDates::today() {
  const CalendarDate date = clock_.today();
  if (!read_ || !(date == date_)) {
    text_ = dateText(date);
    date_ = date;
    read_ = true;
  }
  return text_;
}

std::optional<std::string_view> ClockDates::latest() const {
  if (!read_) return std::nullopt;
  return std::string_view(text_);
}

void RandomGenerator::skip(std::uint64_t count) {
  // One draw maps s to a*s + c (modulo 2^32). Applying that map twice gives a^2*s + (a*c + c), so
  // the map of 2^k draws comes from squaring, and `count` draws combine the squares its bits name.
  std::uint32_t multiplier = 1;
  std::uint32_t increment = 0;
  std::uint32_t stepMultiplier = kMultiplier;
  std::uint32_t stepIncrement = kIncrement;
  for (std::uint64_t left = count; left != 0; left >>= 1) {
    if ((left & 1) != 0) {
      multiplier *= stepMultiplier;
      increment = increment * stepMultiplier + stepIncrement;
    }
    stepIncrement = stepIncrement * stepMultiplier + stepIncrement;
    stepMultiplier *= stepMultiplier;
  }
  state_ = state_ * multiplier + increment;
  draws_ += count;
}

std::string randomCode(RandomGenerator& generator, int length) {
  // The text being built holds at most 100 characters, and 70 of them are kept: every character is
  // drawn, the first 70 kept.
  constexpr std::size_t kKept = 70;
  std::array<char, kKept> code;
  std::size_t kept = 0;
  for (int i = 0; i < length; ++i) {
    const char c = kCodeAlphabet[generator.draw(static_cast<std::uint32_t>(kCodeAlphabet.size()))];
    if (kept < kKept) code[kept++] = c;
  }
  return std::string(code.data(), kept);
}

void skipCodes(RandomGenerator& generator, std::uint64_t codes, int length) {
  generator.skip(codes * static_cast<std::uint64_t>(length < 0 ? 0 : length));
}

}  // namespace quorvex
