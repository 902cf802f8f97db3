// textToNumber and typedNumber against an oracle of their own: the shape of the text is checked by
// hand, commas from the right where the reader goes from the left, and the digits are read by
// std::from_chars into 64 bits, so the oracle and the readers share no code.
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "reliability/fuzz/fuzz_check.h"
#include "toolkit/text.h"

namespace {

bool isDecimal(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// One optional sign, then decimal digits or "$" and hexadecimal digits, and nothing else, within the
// signed 32-bit range.
std::optional<std::int32_t> spelledNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (base == 10 ? !isDecimal(c) : !isHex(c)) return std::nullopt;
  }
  // Leading zeros carry no value; dropping them keeps any real value within 64 bits' reach.
  std::size_t first = text.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  text.remove_prefix(first);
  if (text.size() > 12) return std::nullopt;
  std::int64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// Leading blanks, then a spelled number and nothing behind it; any other text is 0.
std::int32_t expectedTextToNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return spelledNumber(text).value_or(0);
}

// Blanks on either side, then a spelled number whose decimal digits may be grouped by commas: going
// from the right, three digits before each comma and one to three in front of the first.
std::optional<std::int32_t> expectedTypedNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.find(',') == std::string_view::npos) return spelledNumber(text);
  std::string digits;
  std::size_t inGroup = 0;
  std::size_t at = text.size();
  while (at > 0 && isDecimal(text[at - 1])) {
    --at;
    digits.insert(digits.begin(), text[at]);
    ++inGroup;
    if (at > 0 && text[at - 1] == ',') {
      if (inGroup != 3) return std::nullopt;
      --at;
      inGroup = 0;
    }
  }
  if (inGroup < 1 || inGroup > 3) return std::nullopt;
  const std::string_view sign = text.substr(0, at);
  if (sign.size() > 1 || (sign.size() == 1 && sign != "+" && sign != "-")) return std::nullopt;
  return spelledNumber(std::string(sign) + digits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::int32_t got = quorvex::textToNumber(text);
  const std::int32_t expected = expectedTextToNumber(text);
  FUZZ_CHECK(got == expected, "text \"%.*s\": textToNumber gives %d, expected %d", static_cast<int>(size),
             text.data(), got, expected);

  const std::optional<std::int32_t> typed = quorvex::typedNumber(text);
  const std::optional<std::int32_t> expectedTyped = expectedTypedNumber(text);
  FUZZ_CHECK(typed == expectedTyped, "text \"%.*s\": typedNumber gives %s%d, expected %s%d", static_cast<int>(size),
             text.data(), typed ? "" : "none ", typed.value_or(0), expectedTyped ? "" : "none ",
             expectedTyped.value_or(0));
  // The answer reader reads whatever textToNumber reads as a number other than 0.
  if (got != 0) FUZZ_CHECK(typed == got, "text \"%.*s\": textToNumber reads %d, typedNumber does not",
                           static_cast<int>(size), text.data(), got);
  return 0;
}
