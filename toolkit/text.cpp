#include "toolkit/text.h"

#include <algorithm>
#include <limits>

namespace quorvex {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Cuts a UTF-8 text to `capacity` characters (a character being one code point), so that a rule of
// box-drawing characters counts as many characters as it shows.
std::string cutCharacters(std::string text, std::size_t capacity) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isContinuationByte(text[i])) continue;
    if (characters == capacity) {
      text.resize(i);
      break;
    }
    ++characters;
  }
  return text;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An optional sign, then decimal digits or "$" and hexadecimal digits, and nothing else: the
// number, or nothing for any other text and for a value beyond the signed 32-bit range.
std::optional<std::int32_t> signedNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  std::int64_t magnitude = 0;
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
  for (; i < text.size(); ++i) {
    const int digit = digitValue(text[i]);
    if (digit < 0 || digit >= base) return std::nullopt;
    magnitude = magnitude * base + digit;
    if (magnitude > kLimit) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::string repeatText(std::int16_t count, std::string_view piece) {
  std::string result;
  for (std::int16_t i = 1; i <= count && i > 0; ++i) {
    result += piece;
    if (result.size() > 4 * kTextCapacity) break;  // far more than can survive the cut
  }
  return cutCharacters(std::move(result), kTextCapacity);
}

std::string plainNumberText(std::int32_t number) { return std::to_string(number); }

std::string numberText(std::int32_t number) {
  const std::string s = plainNumberText(number);
  // The digits are grouped in threes from the right, and a minus sign stays in front of the first
  // group: -123456 reads -123,456. (Counting the sign as a digit would put a comma behind it.)
  const std::size_t digitsFrom = number < 0 ? 1 : 0;
  std::string grouped = s.substr(0, digitsFrom);
  grouped.reserve(s.size() + s.size() / 3);
  for (std::size_t i = digitsFrom; i < s.size(); ++i) {
    const std::size_t fromEnd = s.size() - i;
    if (i > digitsFrom && fromEnd % 3 == 0) grouped.push_back(',');
    grouped.push_back(s[i]);
  }
  return grouped;
}

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 for none.
std::size_t utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points beyond U+10FFFF are no characters.
  if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) || (lead == 0xF0 && byte(1) < 0x90) ||
      (lead == 0xF4 && byte(1) > 0x8F)) {
    return 0;
  }
  return length;
}

void appendEscaped(std::string& into, unsigned char byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  into += "\\x";
  into += kDigits[byte >> 4];
  into += kDigits[byte & 0x0F];
}

}  // namespace

std::string visibleText(std::string_view text, bool keepLineEnds) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte == '\n' && keepLineEnds) || (byte >= 0x20 && byte < 0x7F)) {
      shown += static_cast<char>(byte);
      ++at;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      shown += '^';
      shown += byte == 0x7F ? '?' : static_cast<char>(byte + 64);
      ++at;
      continue;
    }
    if (const std::size_t length = utf8Length(text.substr(at)); length != 0) {
      // U+0080 to U+009F are the C1 controls, written C2 80 to C2 9F.
      if (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
        appendEscaped(shown, byte);
        appendEscaped(shown, static_cast<unsigned char>(text[at + 1]));
      } else {
        shown.append(text.substr(at, length));
      }
      at += length;
      continue;
    }
    // A byte of no UTF-8 character: one of the game's own 8-bit characters, or a C1 control that a
    // terminal of 8-bit codes would obey.
    if (byte <= 0x9F) {
      appendEscaped(shown, byte);
    } else {
      shown += static_cast<char>(byte);
    }
    ++at;
  }
  return shown;
}

std::int32_t textToNumber(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  return signedNumber(text.substr(start)).value_or(0);
}

std::optional<std::int32_t> typedNumber(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text = text.substr(start, text.find_last_not_of(' ') - start + 1);
  const std::size_t digitsFrom = text.front() == '+' || text.front() == '-' ? 1 : 0;
  if (text.find(',') == std::string_view::npos) return signedNumber(text);
  // Hexadecimal digits are never grouped; decimal ones are, from the right, in threes.
  if (text.substr(digitsFrom).starts_with('$')) return std::nullopt;
  std::string ungrouped(text.substr(0, digitsFrom));
  std::size_t groupStart = digitsFrom;
  for (bool first = true;; first = false) {
    const std::size_t comma = text.find(',', groupStart);
    const std::string_view group = text.substr(groupStart, comma == std::string_view::npos ? std::string_view::npos
                                                                                            : comma - groupStart);
    const bool fits = first ? !group.empty() && group.size() <= 3 : group.size() == 3;
    if (!fits) return std::nullopt;
    ungrouped += group;
    if (comma == std::string_view::npos) break;
    groupStart = comma + 1;
  }
  return signedNumber(ungrouped);
}

std::size_t utf8CutPoint(std::string_view text, std::size_t capacity) {
  if (text.size() <= capacity || capacity == 0) return std::min(text.size(), capacity);
  auto continuation = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  if (!continuation(capacity)) return capacity;
  // The byte behind the cut continues a character: its lead byte is one of the three before the cut.
  std::size_t lead = capacity - 1;
  while (continuation(lead) && lead > 0 && capacity - lead < 3) --lead;
  const auto first = static_cast<unsigned char>(text[lead]);
  const std::size_t length = first >= 0xF5 ? 0 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
  if (length == 0 || lead + length <= capacity || lead + length > text.size()) return capacity;
  // Only a whole character is one: bytes that are no UTF-8 are cut where the count puts the cut.
  for (std::size_t at = lead + 1; at < lead + length; ++at) {
    if (!continuation(at)) return capacity;
  }
  return lead;
}

std::string cutText(std::string_view text, std::size_t capacity) {
  return std::string(text.substr(0, utf8CutPoint(text, capacity)));
}

}  // namespace quorvex
