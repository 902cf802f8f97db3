/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, without ever failing. On the
 * way to UTF-16, decodeUtf8 reads a code point and tells how far to move on; on the way back,
 * surrogate pairs are joined and appendUtf8 writes the bytes. Input that is malformed in either
 * direction turns into the replacement character, and the conversion goes on behind it.
 */
#include "toolkit/utf16_text.h"

#include <cstdint>

namespace quorvex {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point that starts at text[at], and how many bytes it takes (at least one).
char32_t decodeUtf8(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t need;
  char32_t point;
  char32_t least;
  // 0xC0 and 0xC1 could only begin overlong forms and 0xF5 and above only points beyond Unicode.
  // They go to the last branch, as do continuation bytes without a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, point = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, point = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, point = lead & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    // In 0xE2 "A" the check fails at i = 1, so the length is 1 and "A" is decoded next as itself.
    if (at + i >= text.size() || (byte(at + i) & 0xC0) != 0x80) {
      length = i;  // the bytes so far stand for one replacement; the next one starts afresh
      return kReplacement;
    }
    point = (point << 6) | (byte(at + i) & 0x3F);
  }
  // Set before the check below, so a complete but forbidden sequence is consumed whole: ED A0 80
  // spells 0xD800 and gives one replacement, not three.
  length = need + 1;
  // Overlong forms, surrogates and points beyond Unicode are not characters.
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return kReplacement;
  return point;
}

// Expects a point up to 0x10FFFF that is no surrogate; both kinds of caller see to that. U+2500
// takes the third branch and becomes E2 94 80.
void appendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (point >> 6)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string utf16FromUtf8(std::string_view text) {
  std::u16string out;
  // Enough for any input: no sequence gives more units than it has bytes, and the longest, of four
  // bytes, gives two.
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 0;
    const char32_t point = decodeUtf8(text, at, length);
    at += length;
    if (point < 0x10000) {
      out.push_back(static_cast<char16_t>(point));
    } else {
      // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten,
      // 0x200, give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
  std::string out;
  // Only a starting size, as one unit may need three bytes; the string grows when it must.
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    // The length is tested before the next unit is looked at, so a high half at the very end
    // counts as standing alone.
    if (isHighSurrogate(unit) && at + 1 < text.size() && isLowSurrogate(text[at + 1])) {
      appendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[at + 1]} - 0xDC00));
      // The low half is used up with the high one; without this step it would come round again as
      // a lone half.
      ++at;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace quorvex
