// textToNumber against an oracle of its own: the shape of the text is checked by hand, and the
// digits are read by std::from_chars into 64 bits, so the two share no code.
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

#include "reliability/fuzz/fuzz_check.h"
#include "toolkit/text.h"

namespace {

bool isDecimal(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Leading blanks, one optional sign, then decimal digits or "$" and hexadecimal digits, and nothing
// behind them; a value outside the signed 32-bit range, or any other text, is 0.
std::int32_t expectedNumber(std::string_view text) {
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  text.remove_prefix(at);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  for (char c : text) {
    if (base == 10 ? !isDecimal(c) : !isHex(c)) return 0;
  }
  // Leading zeros carry no value; dropping them keeps any real value within 64 bits' reach.
  std::size_t first = text.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  text.remove_prefix(first);
  if (text.size() > 12) return 0;
  std::int64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::int32_t got = quorvex::textToNumber(text);
  const std::int32_t expected = expectedNumber(text);
  FUZZ_CHECK(got == expected, "text \"%.*s\": textToNumber gives %d, expected %d", static_cast<int>(size),
             text.data(), got, expected);
  return 0;
}
