// The last word of a program on its standard streams: its usage and version texts, the run lock's
// notice, a fatal stop's line when the console's output has failed.
#pragma once

#include <string_view>

namespace quorvex {

// Writes all of `utf8` to standard output (1) or standard error (2), as far as it goes: what cannot
// be written there cannot be told anywhere else either. On POSIX `fd` may be any descriptor (a test
// gives a pipe's); on Windows a console gets the text through WriteConsoleW, a pipe or a file its
// bytes as they are. Each host has its own: the POSIX one in standard_streams.cpp, the Windows one
// beside the host's other text in windows_text_windows.cpp.
void writeStandardStream(int fd, std::string_view utf8);

}  // namespace quorvex
