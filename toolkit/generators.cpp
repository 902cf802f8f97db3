#include "toolkit/generators.h"

namespace quorvex {

namespace {

// Two digits at least, with a leading zero where needed; four for the year.
std::string padded(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

std::string currentDateText(Clock& clock) {
  CalendarDate date = clock.today();
  return padded(date.month, 2) + padded(date.day, 2) + padded(date.year, 4);
}

std::uint32_t RandomGenerator::draw(std::uint32_t n) {
  state_ = state_ * 134775813u + 1u;  // modulo 2^32 by unsigned wrap-around
  ++draws_;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * n) >> 32);
}

std::string randomCode(RandomGenerator& generator, int length) {
  constexpr std::size_t kBuilt = 100;  // the text being built holds at most this many characters
  constexpr std::size_t kKept = 70;
  std::string code;
  for (int i = 0; i < length; ++i) {
    char c = kCodeAlphabet[generator.draw(static_cast<std::uint32_t>(kCodeAlphabet.size()))];
    if (code.size() < kBuilt) code.push_back(c);
  }
  if (code.size() > kKept) code.resize(kKept);
  return code;
}

}  // namespace quorvex
