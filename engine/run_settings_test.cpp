/*
 * Checks that conversionThreadsFrom accepts the ends of its range and falls back on missing,
 * empty, padded, signed, out-of-range and overflowing text.
 */
#include "engine/run_settings.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(RunSettingsTest, TheThreadCountOfTheEnvironmentIsAWholeNumberFrom1To64) {
  struct Case {
    const char* text;
    unsigned threads;
  };
  // The fallback 7 differs from every accepted value, so it cannot pass for a parsed one.
  for (const Case& c : {Case{"1", 1}, Case{"2", 2}, Case{"64", 64}, Case{nullptr, 7}, Case{"", 7}, Case{"0", 7},
                        Case{"65", 7}, Case{"-1", 7}, Case{" 2", 7}, Case{"2 ", 7}, Case{"2x", 7},
                        Case{"99999999999999999999", 7}}) {
    EXPECT_EQ(conversionThreadsFrom(c.text, 7), c.threads) << (c.text ? c.text : "(none)");
  }
  EXPECT_EQ(RunSettings{}.conversionThreads, 2u);
}

}  // namespace
}  // namespace quorvex
