#include "tools/sample_values.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quorvex::sample {

namespace {

constexpr std::array<std::string_view, 32> kSyllables = {
    "ar", "bel", "cor", "dan", "el", "fin", "gar", "hal", "is", "jor", "ka", "lor", "mir", "nel", "or", "pa",
    "quin", "ra", "sil", "tor", "ul", "van", "wen", "xa", "yor", "zan", "th", "mo", "ri", "ga", "le", "dor"};

constexpr std::array<std::string_view, 40> kWords = {
    "the",    "king",  "sword", "of",     "a",      "dark",   "forest", "gold",   "tavern", "beer",
    "dragon", "cave",  "I",     "will",   "you",    "meet",   "me",     "at",     "dawn",   "castle",
    "gate",   "my",    "old",   "friend", "shield", "potion", "bring",  "seven",  "coins",  "and",
    "never",  "trust", "that",  "bard",   "again",  "where",  "is",     "ring",   "north",  "road"};

// Characters of the game's code page that names of the old boards carry now and then: u, a and o
// with diaeresis, and A with diaeresis.
constexpr std::array<Byte, 4> kAccented = {0x81, 0x84, 0x94, 0x8E};

}  // namespace

std::string capitalised(std::string word) {
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

// A text length for a field of `capacity`: now and then empty or full, mostly short for names.
std::size_t textLength(SampleRandom& random, std::size_t capacity, bool shortMostly) {
  int roll = random.between(0, 99);
  if (roll < 4) return 0;
  if (roll < 14) return capacity;
  std::size_t upper = shortMostly && roll < 70 ? std::min<std::size_t>(capacity, 16) : capacity;
  return static_cast<std::size_t>(random.between(1, static_cast<int>(upper)));
}

// Words, or made-up names, until `length` characters are there, cut to exactly that length.
std::string textOfLength(SampleRandom& random, std::size_t length, bool asName) {
  std::string text;
  while (text.size() < length) {
    if (!text.empty()) text += ' ';
    if (asName) {
      std::string word;
      for (int s = random.between(1, 3); s > 0; --s) word += kSyllables[random.below(kSyllables.size())];
      text += capitalised(word);
    } else {
      text += kWords[random.below(kWords.size())];
    }
  }
  text.resize(length);
  if (!text.empty() && text.back() == ' ') text.back() = asName ? 'a' : '.';
  if (!text.empty() && random.chance(3)) {
    text[random.below(static_cast<std::uint32_t>(text.size()))] = static_cast<char>(kAccented[random.below(4)]);
  }
  return text;
}

// 1 to 10 digits, now and then negative.
std::int32_t number32(SampleRandom& random) {
  std::uint64_t limit = 1;
  for (int d = random.between(1, 10); d > 0; --d) limit *= 10;
  limit = std::min<std::uint64_t>(limit, std::uint64_t{1} << 31);
  auto number = static_cast<std::int32_t>(random.next() % limit);
  return random.chance(12) ? -number : number;
}

// 1 to 5 digits, and now and then any bit pattern, as a field the game treats as signed would hold.
std::uint16_t number16(SampleRandom& random) {
  if (random.chance(10)) return static_cast<std::uint16_t>(random.next());
  std::uint32_t limit = 1;
  for (int d = random.between(1, 5); d > 0; --d) limit *= 10;
  return static_cast<std::uint16_t>(random.below(std::min<std::uint32_t>(limit, 65536)));
}

Byte byteValue(SampleRandom& random) {
  return static_cast<Byte>(random.chance(50) ? random.below(10) : random.below(256));
}

// MMDDYYYY of a day the game could have seen.
std::string dateDigits(SampleRandom& random, bool fourDigitYear) {
  char digits[9];
  int month = random.between(1, 12), day = random.between(1, 28), year = random.between(1994, 2003);
  if (fourDigitYear) {
    std::snprintf(digits, sizeof digits, "%02d%02d%04d", month, day, year);
  } else {
    std::snprintf(digits, sizeof digits, "%02d%02d%02d", month, day, year % 100);
  }
  return digits;
}

}  // namespace quorvex::sample
