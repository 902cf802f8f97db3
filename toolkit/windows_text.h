// Text between the programs (UTF-8) and the Windows API (UTF-16), and the standard streams of the
// Windows host: a console gets its text through WriteConsoleW, so that every character shows
// whatever the console's code page; a pipe or a file gets the UTF-8 bytes as they are.
#pragma once

#ifndef _WIN32
#error "toolkit/windows_text.h belongs to the Windows host"
#endif

#include <windows.h>

#include <string>
#include <string_view>

#include "toolkit/utf16_text.h"

namespace quorvex {

inline std::wstring wideText(std::string_view utf8) {
  const std::u16string wide = utf16FromUtf8(utf8);
  return std::wstring(wide.begin(), wide.end());
}

inline std::string narrowText(std::wstring_view wide) {
  return utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

// Whether the handle is a console's (its screen buffer or its input).
bool isConsole(HANDLE handle);

// Writes the whole text to a console through WriteConsoleW, or its bytes to anything else. False when
// it did not all go.
bool writeText(HANDLE handle, std::string_view utf8);

// The system's text for a Win32 error, without its final full stop and line end.
std::string win32Message(DWORD error);

}  // namespace quorvex
