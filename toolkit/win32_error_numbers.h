// The disk seam's error numbers from the errors of the Win32 API, for the Windows host.
//
// The game's home system numbered its file errors as Windows still does (2 the file does not exist,
// 3 a directory on the way does not, 5 access denied), so those pass through as they are; every
// other Win32 error becomes the nearest of the seam's numbers, never 0. The mapping is plain
// arithmetic on the numbers, so it builds and is tested on every host.
#pragma once

#include <cstdint>

namespace quorvex {

// What the failed call was doing, for the errors whose number depends on it.
enum class Win32Activity { Naming, Reading, Writing };

int errorNumberOfWin32(std::uint32_t win32Error, Win32Activity doing);

}  // namespace quorvex
