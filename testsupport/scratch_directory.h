// A new directory of a test's own below the system's temporary directory, on either host.
#pragma once

#include <filesystem>
#include <string>

namespace quorvex::testsupport {

// Makes `<prefix>-XXXXXX` below the temporary directory, the X's random, as mkdtemp does: the
// directory is new (never one that was there), and on POSIX open to its user alone. Throws
// std::filesystem::filesystem_error when no directory can be made there.
std::filesystem::path makeScratchDirectory(const std::string& prefix);

}  // namespace quorvex::testsupport
