/*
 * Sends UTF-8 text to a handle by one of two routes: a console gets UTF-16 through WriteConsoleW,
 * anything else gets the bytes through WriteFile. Both routes loop over bounded chunks, advance by
 * what the system reports as written, and give up with false on a failed call. Win32 error codes
 * become UTF-8 messages by way of a buffer that the system allocates.
 */
#include "toolkit/windows_text.h"

#include <algorithm>

#include "toolkit/standard_streams.h"

namespace quorvex {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool writeText(HANDLE handle, std::string_view utf8) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (isConsole(handle)) {
    const std::wstring wide = wideText(utf8);
    std::size_t done = 0;
    while (done < wide.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
      DWORD wrote = 0;
      // A successful call that wrote nothing also ends the loop, which would otherwise never
      // advance.
      if (!WriteConsoleW(handle, wide.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
      done += wrote;
    }
    return true;
  }
  while (!utf8.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(utf8.size(), 1u << 20));
    DWORD wrote = 0;
    if (!WriteFile(handle, utf8.data(), chunk, &wrote, nullptr) || wrote == 0) return false;
    utf8.remove_prefix(wrote);
  }
  return true;
}

void writeStandardStream(int fd, std::string_view utf8) {
  writeText(GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), utf8);
}

std::string win32Message(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? narrowText(std::wstring_view(text, length)) : "";
  // FormatMessageW allocated this buffer, so it goes back through LocalFree, after narrowText has
  // made its own copy.
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : message;
}

}  // namespace quorvex
