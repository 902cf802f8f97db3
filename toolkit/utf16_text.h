// UTF-8, the programs' own text, to UTF-16, the Windows API's, and back. Bytes that are no UTF-8 and
// halves of a surrogate pair that stand alone become U+FFFD, so that no text is ever cut short.
#pragma once

#include <string>
#include <string_view>

namespace quorvex {

std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::u16string_view text);

}  // namespace quorvex
