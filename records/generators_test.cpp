#include "records/generators.h"

#include <gtest/gtest.h>

#include "testsupport/set_clock.h"

using quorvex::testsupport::SetClock;

namespace quorvex {
namespace {

TEST(CurrentDateTextTest, MonthDayAndFourDigitYear) {
  struct Case {
    CalendarDate date;
    const char* text;
  };
  for (const Case& c : {Case{{2000, 1, 1}, "01012000"}, Case{{2003, 12, 25}, "12252003"},
                        Case{{1998, 7, 3}, "07031998"}, Case{{999, 10, 9}, "10090999"}}) {
    SetClock clock(c.date);
    EXPECT_EQ(currentDateText(clock), c.text);
  }
}

TEST(CurrentDateTextTest, ReadsTheClockAnewOnEachCall) {
  SetClock clock([](int call) { return call == 0 ? CalendarDate{1999, 12, 31} : CalendarDate{2000, 1, 1}; });
  EXPECT_EQ(currentDateText(clock), "12311999");
  EXPECT_EQ(currentDateText(clock), "01012000");
}

// The run's dates read the clock for every record that takes one, and turn at midnight.
TEST(ClockDatesTest, ReadsTheClockAtEveryCallAndTurnsWithIt) {
  SetClock clock([](int call) { return call < 2 ? CalendarDate{1999, 12, 31} : CalendarDate{2000, 1, 1}; });
  ClockDates dates(clock);
  EXPECT_EQ(dates.latest(), std::nullopt);
  EXPECT_EQ(dates.today(), "12311999");
  EXPECT_EQ(dates.today(), "12311999");
  EXPECT_EQ(dates.latest(), "12311999");
  EXPECT_EQ(dates.today(), "01012000");
  EXPECT_EQ(dates.latest(), "01012000");
  EXPECT_EQ(clock.calls(), 3);
}

TEST(RandomGeneratorTest, SkippingEqualsDrawing) {
  for (std::uint64_t count : {0u, 1u, 15u, 1000u, 15000u, 65537u}) {
    RandomGenerator drawn;
    for (std::uint64_t k = 0; k < count; ++k) drawn.draw(65);
    RandomGenerator skipped;
    skipped.skip(count);
    EXPECT_EQ(skipped, drawn) << count;
  }
}

// The first codes of every run, worked out from the generator: s = s * 134775813 + 1 (mod 2^32)
// from s = 0, character floor(s * 65 / 2^32) of A-Z a-z # $ % 0-9. The first draw gives s = 1 and so
// "A"; the second s = 134775814, 134775814 * 65 / 2^32 = 2.04, so "C".
TEST(RandomCodeTest, EveryRunDrawsTheSameCodes) {
  RandomGenerator generator;
  EXPECT_EQ(randomCode(generator, 15), "AC0NRrUKYbFeE%D");
  EXPECT_EQ(randomCode(generator, 15), "T4XyVt%uTKVeQ$S");
  EXPECT_EQ(randomCode(generator, 15), "fJ1Sy8g2$BJJgBm");
  EXPECT_EQ(generator.draws(), 45u);
}

TEST(RandomCodeTest, LengthRules) {
  RandomGenerator generator;
  EXPECT_EQ(randomCode(generator, 0), "");
  EXPECT_EQ(generator.draws(), 0u);
  std::string code = randomCode(generator, 80);
  EXPECT_EQ(code.size(), 70u);
  EXPECT_EQ(generator.draws(), 80u);
  EXPECT_EQ(randomCode(generator, 255).size(), 70u);
  EXPECT_EQ(generator.draws(), 335u);
}

TEST(RandomCodeTest, EveryCharacterComesFromTheCodeAlphabet) {
  RandomGenerator generator;
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%0123456789";
  std::string seen;
  for (int i = 0; i < 2000; ++i) {
    for (char c : randomCode(generator, 15)) {
      ASSERT_NE(alphabet.find(c), std::string::npos) << c;
      if (seen.find(c) == std::string::npos) seen.push_back(c);
    }
  }
  EXPECT_EQ(seen.size(), 65u);  // and every one of them turns up
}

}  // namespace
}  // namespace quorvex
