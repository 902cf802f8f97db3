// The sample maker's own generator (splitmix64): small, fast, and the same on every host, so that
// the same seed always gives the same installation.
#pragma once

#include <cstdint>

namespace quorvex::sample {

class SampleRandom {
 public:
  explicit SampleRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // A number from 0 to n-1; n must be at least 1.
  std::uint32_t below(std::uint32_t n);
  // A number from lo to hi, both included.
  int between(int lo, int hi);
  // True in `percent` of the draws.
  bool chance(int percent) { return below(100) < static_cast<std::uint32_t>(percent); }

 private:
  std::uint64_t state_;
};

}  // namespace quorvex::sample
