/*
 * Reads a thread count from text, giving the caller's fallback for anything but a whole number
 * from 1 to 64.
 */
#include "engine/run_settings.h"

#include <charconv>
#include <cstring>

namespace quorvex {

unsigned conversionThreadsFrom(const char* text, unsigned fallback) {
  constexpr unsigned kMostThreads = 64;
  if (text == nullptr) return fallback;
  const char* end = text + std::strlen(text);
  unsigned threads = 0;
  const auto [stop, error] = std::from_chars(text, end, threads);
  // A `stop` before `end` means characters were left over, as in "2x".
  if (error != std::errc() || stop != end || threads < 1 || threads > kMostThreads) return fallback;
  return threads;
}

}  // namespace quorvex
