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
  // The sign is no digit and must not draw a comma behind it: -100 stays "-100" and -123456 starts
  // "-123". The lowest number is written as -2147483647 - 1 because 2147483648 alone does not fit
  // a 32-bit int.
  for (const Case& c : {Case{0, "0"}, Case{100, "100"}, Case{999, "999"}, Case{1000, "1,000"}, Case{9999, "9,999"},
                        Case{60000, "60,000"}, Case{100000, "100,000"}, Case{1234567, "1,234,567"},
                        Case{2147483647, "2,147,483,647"}, Case{-100, "-100"}, Case{-1000, "-1,000"},
                        Case{-123456, "-123,456"}, Case{-2147483647 - 1, "-2,147,483,648"}}) {
    EXPECT_EQ(numberText(c.number), c.text) << c.number;
  }
  // The plain form has no commas, so textToNumber can read it back; it takes "1,000" as 0, as the
  // next test shows.
  EXPECT_EQ(plainNumberText(-42), "-42");
  EXPECT_EQ(plainNumberText(1000), "1000");
}

TEST(TextToNumberTest, ReadsDecimalAndHexadecimalOrGivesZero) {
  struct Case {
    const char* text;
    std::int32_t number;
  };
  // Blanks are skipped in front only: "  5" is 5 but "5 " is 0, and a tab is no blank. A number
  // outside the 32-bit range gives 0 and does not wrap: 2147483648 is one too many, while
  // -2147483648 still fits.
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
  // An empty optional, which keeps "no number" apart from a real zero such as "-0".
  constexpr std::optional<std::int32_t> kNone;
  struct Case {
    const char* text;
    std::optional<std::int32_t> number;
  };
  // The first group has one to three digits and each later one exactly three. So "1234,567" fails
  // at its first group, "1,2345" and "12,34" at their last, and "-,123" because no digit stands
  // between sign and comma.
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
  // 32767 is the largest count the parameter can hold.
  EXPECT_EQ(repeatText(32767, "*").size(), 255u);
  // A rule of box-drawing characters counts characters, not bytes.
  std::string rule = repeatText(51, "\u2500");
  // The character U+2500 takes three bytes in UTF-8, so 51 of them make 153 bytes. The cut at 255
  // characters leaves 765 bytes in the next check; a cut at 255 bytes would leave only 85
  // characters.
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

// Characters of one to four bytes at and around each field's limit (20 and 40 bytes for the names,
// 255 for a typed line): the cut keeps whole characters only, and ASCII is cut at the limit as before.
TEST(CutTextTest, KeepsWholeUtf8CharactersAtEveryLimit) {
  const std::string kCharacters[] = {"a", "\u00E9", "\u20AC", "\U0001F600"};
  for (const std::size_t capacity : {std::size_t{20}, std::size_t{40}, std::size_t{255}}) {
    for (const std::string& character : kCharacters) {
      // Every offset of the character against the limit: an ASCII run before it that ends at, or up to
      // four bytes before, the limit.
      for (std::size_t before = capacity - 4; before <= capacity; ++before) {
        const std::string text = std::string(before, 'x') + character + "yz";
        const std::string cut = cutText(text, capacity);
        // The character fits whole (and what follows it up to the limit is kept), or goes whole.
        const std::size_t expected =
            before + character.size() <= capacity ? std::min(capacity, text.size()) : before;
        EXPECT_EQ(cut.size(), expected) << capacity << " " << character.size() << " " << before;
        EXPECT_EQ(cut, text.substr(0, expected));
      }
    }
  }
  // The typed names that showed the fault: 16 characters in 21 bytes into 20, 37 in 43 into 40.
  EXPECT_EQ(cutText("Zo\u00EB \u00E6r\u00F8sk\u00F8bing \u00A7", 20), "Zo\u00EB \u00E6r\u00F8sk\u00F8bing ");
  const std::string challenges = std::string(35, 'a') + "\u00E6\u00F8\u00E5";
  EXPECT_EQ(cutText(challenges, 40), std::string(35, 'a') + "\u00E6\u00F8");
  // ASCII and bytes that are no UTF-8 (a code page's letters, a stray continuation byte) are cut at
  // the limit, byte for byte as before.
  for (const std::string& text : {std::string(45, 'q'), std::string(19, 'q') + "\xE6\xF8\xE5",
                                  std::string(19, 'q') + "\x80\x80\x80", std::string(18, 'q') + "\xC3\x41\xA9",
                                  std::string(19, 'q') + "\xC0\x80"}) {
    EXPECT_EQ(cutText(text, 20), text.substr(0, 20)) << text;
  }
  EXPECT_EQ(cutText("short", 20), "short");
  EXPECT_EQ(cutText("\u00E9", 1), "");
  EXPECT_EQ(cutText("", 0), "");
}

TEST(UpperCaseTest, TurnsOnlyTheLettersAToZ) {
  EXPECT_EQ(upperCase("abc xyz"), "ABC XYZ");
  // "[" and "{" come right after "Z" and "z" in ASCII, so a letter range one too wide would show
  // here.
  EXPECT_EQ(upperCase("09.,!?[]{}"), "09.,!?[]{}");
  // Bytes above 127 can be parts of a UTF-8 character, and changing one of them would turn it into
  // another character or into none.
  EXPECT_EQ(upperCase("\xe4\x81\xff"), "\xe4\x81\xff");
  EXPECT_EQ(upperCase("MiXeD"), "MIXED");
}

}  // namespace
}  // namespace quorvex
