// Field values that look like the game's: names and words of many lengths, numbers of some digits,
// dates the game could have seen, and a filler that puts such a value into any field by its type.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "records/record_types.h"
#include "tools/sample_random.h"

namespace quorvex::sample {

std::string capitalised(std::string word);

// A text length for a field of `capacity`: now and then empty or full, mostly short for names.
std::size_t textLength(SampleRandom& random, std::size_t capacity, bool shortMostly);

// Words, or made-up names, until `length` characters are there, cut to exactly that length.
std::string textOfLength(SampleRandom& random, std::size_t length, bool asName);

// 1 to 10 digits, now and then negative.
std::int32_t number32(SampleRandom& random);

// 1 to 5 digits, and now and then any bit pattern, as a field the game treats as signed would hold.
std::uint16_t number16(SampleRandom& random);

Byte byteValue(SampleRandom& random);

// MMDDYYYY (or MMDDYY) of a day the game could have seen.
std::string dateDigits(SampleRandom& random, bool fourDigitYear);

// Fills fields by their type: a text gets a name or, in a wide field, words; an integer a number of
// some length; a plain byte any value.
struct Fill {
  SampleRandom& random;

  template <std::size_t N>
  void operator()(CountedString<N>& text) {
    bool asName = N < 50;
    text.setText(textOfLength(random, textLength(random, N, asName), asName));
  }
  void operator()(Int16& field) { field.set(number16(random)); }
  void operator()(Int32& field) { field.set(number32(random)); }
  void operator()(Byte& field) { field = byteValue(random); }
  template <typename Element, std::size_t N>
  void operator()(std::array<Element, N>& elements) {
    for (Element& element : elements) (*this)(element);
  }

  void letter(Byte& field) { field = static_cast<Byte>(random.chance(50) ? 'M' : 'F'); }
  // A value of the field's declared range, for every element of an array.
  void ranged(Byte& field, ByteRange range) { field = static_cast<Byte>(random.between(range.min, range.max)); }
  template <std::size_t N>
  void ranged(std::array<Byte, N>& fields, ByteRange range) {
    for (Byte& field : fields) ranged(field, range);
  }
  // The seven bytes that held a date before 0.18: a text of six digits, MMDDYY.
  void date(std::array<Byte, 7>& field) {
    std::string digits = dateDigits(random, false);
    field[0] = static_cast<Byte>(digits.size());
    std::memcpy(field.data() + 1, digits.data(), digits.size());
  }
  void date(CountedString<8>& field) { field.setText(dateDigits(random, true)); }
  // Message lines: the first few hold words, the rest are empty.
  template <std::size_t N, std::size_t Lines>
  void message(std::array<CountedString<N>, Lines>& lines) {
    int used = random.between(0, static_cast<int>(Lines));
    for (int k = 0; k < used; ++k) lines[k].setText(textOfLength(random, textLength(random, N, false), false));
  }
};

}  // namespace quorvex::sample
