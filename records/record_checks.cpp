/*
 * Checks what a text says beyond its length: a date of eight digits with a plausible month and
 * day, or a code of fifteen characters from a fixed alphabet.
 */
#include "records/record_checks.h"

#include "toolkit/generators.h"

namespace quorvex {

namespace {

bool isDigit(Byte c) { return c >= '0' && c <= '9'; }

int twoDigits(Byte tens, Byte ones) { return (tens - '0') * 10 + (ones - '0'); }

}  // namespace

bool holdsDateText(const CountedString<8>& date) {
  if (date.length != 8) return false;
  for (Byte c : date.chars) {
    if (!isDigit(c)) return false;
  }
  const int month = twoDigits(date.chars[0], date.chars[1]);
  const int day = twoDigits(date.chars[2], date.chars[3]);
  // The day limit ignores the month, so 02311998 passes.
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool holdsCodeText(const CountedString<15>& code) {
  if (code.length != 15) return false;
  for (Byte c : code.chars) {
    if (kCodeAlphabet.find(static_cast<char>(c)) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace quorvex
