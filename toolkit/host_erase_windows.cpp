#include "toolkit/host_erase.h"

#include <windows.h>

namespace quorvex {

// The console's handler runs on a thread of its own: the path is widened on its stack.
void eraseFromHandler(const char* hostPath) {
  wchar_t wide[4096];
  if (MultiByteToWideChar(CP_UTF8, 0, hostPath, -1, wide, 4096) > 0) DeleteFileW(wide);
}

void removeDirectoryFromHandler(const char* hostPath) {
  wchar_t wide[4096];
  if (MultiByteToWideChar(CP_UTF8, 0, hostPath, -1, wide, 4096) > 0) RemoveDirectoryW(wide);
}

}  // namespace quorvex
