#include "tools/sample_random.h"

namespace quorvex::sample {

std::uint64_t SampleRandom::next() {
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint32_t SampleRandom::below(std::uint32_t n) {
  // The high 32 bits scaled to 0..n-1: even enough for a sample, and free of a division.
  return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
}

int SampleRandom::between(int lo, int hi) {
  return lo + static_cast<int>(below(static_cast<std::uint32_t>(hi - lo + 1)));
}

}  // namespace quorvex::sample
