#include "toolkit/utf16_text.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(Utf16TextTest, EveryCharacterGoesThereAndBack) {
  // ASCII, the rule character, a letter of Latin-1 and one beyond the first 65536 code points.
  const std::string text = "Quorvex \xe2\x94\x80 \xc3\xa4 \xf0\x9f\x98\x80.";
  const std::u16string wide = utf16FromUtf8(text);
  EXPECT_EQ(wide, u"Quorvex \u2500 \u00e4 \U0001F600.");
  EXPECT_EQ(utf8FromUtf16(wide), text);
  EXPECT_EQ(utf16FromUtf8(""), u"");
}

TEST(Utf16TextTest, WhatIsNoUtf8BecomesOneReplacementEach) {
  struct Case {
    std::string bytes;
    std::u16string wide;
  };
  for (const Case& c : std::vector<Case>{
           {"a\xff" "b", u"a\ufffd" "b"},               // a byte that starts nothing
           {"\xe2\x94", u"\ufffd"},                    // cut short at the end
           {"\xe2" "A", u"\ufffdA"},                   // cut short by a character
           {"\xc0\xaf", u"\ufffd\ufffd"},              // an overlong slash
           {"\xed\xa0\x80", u"\ufffd"},                // a surrogate written as UTF-8
           {"\xf4\x90\x80\x80", u"\ufffd"},            // beyond Unicode
       }) {
    EXPECT_EQ(utf16FromUtf8(c.bytes), c.wide) << c.bytes;
  }
  EXPECT_EQ(utf8FromUtf16(u"a\xd800" "b\xdc00"), "a\xef\xbf\xbd" "b\xef\xbf\xbd");  // halves alone
}

}  // namespace
}  // namespace quorvex
