// The erase of a file by its path on the host, as an interrupt handler may call it: on POSIX nothing
// but unlink, which is async-signal-safe.
#pragma once

namespace quorvex {

void eraseFromHandler(const char* hostPath);

}  // namespace quorvex
