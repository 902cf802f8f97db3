#include "toolkit/text.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorvex {
namespace {

TEST(NumberTextTest, GroupsDigitsInThreesFromTheRight) {
  struct Case {
    std::int32_t number;
    const char* text;
  };
  for (const Case& c : {Case{0, "0"}, Case{100, "100"}, Case{999, "999"}, Case{1000, "1,000"}, Case{9999, "9,999"},
                        Case{60000, "60,000"}, Case{100000, "100,000"}, Case{1234567, "1,234,567"},
                        Case{2147483647, "2,147,483,647"}, Case{-100, "-100"}, Case{-1000, "-1,000"},
                        Case{-123456, "-123,456"}, Case{-2147483647 - 1, "-2,147,483,648"}}) {
    EXPECT_EQ(numberText(c.number), c.text) << c.number;
  }
  EXPECT_EQ(plainNumberText(-42), "-42");
  EXPECT_EQ(plainNumberText(1000), "1000");
}

TEST(TextToNumberTest, ReadsDecimalAndHexadecimalOrGivesZero) {
  struct Case {
    const char* text;
    std::int32_t number;
  };
  for (const Case& c : {Case{"5", 5}, Case{"  5", 5}, Case{"+7", 7}, Case{"-12", -12}, Case{"$6", 6},
                        Case{"$ff", 255}, Case{"$FF", 255}, Case{"-$10", -16}, Case{"2147483647", 2147483647},
                        Case{"-2147483648", -2147483647 - 1}, Case{"2147483648", 0}, Case{"99999999999", 0},
                        Case{"5 ", 0}, Case{"", 0}, Case{"   ", 0}, Case{"abc", 0}, Case{"1,000", 0}, Case{"-", 0},
                        Case{"$", 0}, Case{"+-1", 0}, Case{"12a", 0}, Case{"$1G", 0}, Case{"\t5", 0}}) {
    EXPECT_EQ(textToNumber(c.text), c.number) << '"' << c.text << '"';
  }
}

// What an answer to a number question spells: a number or none. The cases of textToNumber that read
// a number read the same; blanks around it and commas between groups of three digits are new.
TEST(TypedNumberTest, ReadsANumberBetweenBlanksWithItsDigitsGroupedOrNone) {
  constexpr std::optional<std::int32_t> kNone;
  struct Case {
    const char* text;
    std::optional<std::int32_t> number;
  };
  for (const Case& c : {Case{"5", 5}, Case{"  5", 5}, Case{"5 ", 5}, Case{"  5  ", 5}, Case{"+7", 7}, Case{"-0", 0},
                        Case{"-12", -12}, Case{"$1F", 31}, Case{" $ff ", 255}, Case{"-$10", -16}, Case{"007", 7},
                        Case{"2147483647", 2147483647}, Case{"-2147483648", -2147483647 - 1},
                        // Digits grouped as numberText groups them, a sign in front.
                        Case{"12,345", 12345}, Case{"1,000", 1000}, Case{"999,999", 999999},
                        Case{"1,234,567", 1234567}, Case{"-1,234", -1234}, Case{"+60,000", 60000},
                        Case{" 2,147,483,647 ", 2147483647}, Case{"-2,147,483,648", -2147483647 - 1},
                        // No number: nothing at all, beyond 32 bits, other characters, badly placed
                        // commas, commas in hexadecimal, blanks inside.
                        Case{"", kNone}, Case{"   ", kNone}, Case{"2147483648", kNone}, Case{"-2147483649", kNone},
                        Case{"2,147,483,648", kNone}, Case{"99999999999", kNone}, Case{"abc", kNone},
                        Case{"5x", kNone}, Case{"1.5", kNone}, Case{"-", kNone}, Case{"$", kNone},
                        Case{"+-1", kNone}, Case{"$1G", kNone}, Case{"1,2345", kNone}, Case{"1234,567", kNone},
                        Case{"12,34", kNone}, Case{",123", kNone}, Case{"123,", kNone}, Case{"1,,234", kNone},
                        Case{",", kNone}, Case{"-,123", kNone}, Case{"$1,000", kNone}, Case{"1, 234", kNone},
                        Case{"5 5", kNone}, Case{"- 5", kNone}, Case{"$ 1F", kNone}}) {
    EXPECT_EQ(typedNumber(c.text), c.number) << '"' << c.text << '"';
  }
}

TEST(RepeatTextTest, RepeatsAndCutsAt255Characters) {
  EXPECT_EQ(repeatText(0, "*"), "");
  EXPECT_EQ(repeatText(-1, "*"), "");
  EXPECT_EQ(repeatText(3, "ab"), "ababab");
  EXPECT_EQ(repeatText(300, "*"), std::string(255, '*'));
  EXPECT_EQ(repeatText(32767, "*").size(), 255u);
  // A rule of box-drawing characters counts characters, not bytes.
  std::string rule = repeatText(51, "\u2500");
  EXPECT_EQ(rule.size(), 51u * 3);
  EXPECT_EQ(repeatText(300, "\u2500").size(), 255u * 3);
}

// Every byte that a terminal could take as an order is shown as its code; printable text, the line
// end, UTF-8 characters and the game's own 8-bit characters stay as they are.
TEST(VisibleTextTest, ShowsEveryControlCharacterAsItsCode) {
  const std::pair<std::string, std::string> cases[] = {
      {"DATA\\USERS.DAT line", "DATA\\USERS.DAT line"},
      {"\x1b]0;title\x07", "^[]0;title^G"},
      {"a\tb\rc\x7f\n", "a^Ib^Mc^?^J"},
      {"\x9b" "2J", "\\x9b2J"},                  // a C1 control as one byte
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},          // and as UTF-8
      {"\xe2\x94\x80 \xc3\xa9", "\xe2\x94\x80 \xc3\xa9"},  // ─ and é stay
      {"\xb0\xdb", "\xb0\xdb"},                  // the game's own block characters stay
      {std::string("\0x", 2), "^@x"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(visibleText(text), shown) << text;
  // On the console, whose lines end so.
  EXPECT_EQ(visibleText("one\ntwo\x1b\n", /*keepLineEnds=*/true), "one\ntwo^[\n");
}

TEST(UpperCaseTest, TurnsOnlyTheLettersAToZ) {
  EXPECT_EQ(upperCase("abc xyz"), "ABC XYZ");
  EXPECT_EQ(upperCase("09.,!?[]{}"), "09.,!?[]{}");
  EXPECT_EQ(upperCase("\xe4\x81\xff"), "\xe4\x81\xff");
  EXPECT_EQ(upperCase("MiXeD"), "MIXED");
}

}  // namespace
}  // namespace quorvex
