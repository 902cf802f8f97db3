// The erase of a file, and the removal of an empty directory, by its path on the host, as an
// interrupt handler may call them: on POSIX nothing but unlink and rmdir, which are
// async-signal-safe.
#pragma once

namespace quorvex {

void eraseFromHandler(const char* hostPath);
void removeDirectoryFromHandler(const char* hostPath);

}  // namespace quorvex
