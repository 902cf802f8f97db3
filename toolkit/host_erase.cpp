/*
 * Each function hands its path to one system call and ignores the result.
 */
#include "toolkit/host_erase.h"

#include <unistd.h>

namespace quorvex {

void eraseFromHandler(const char* hostPath) { ::unlink(hostPath); }

void removeDirectoryFromHandler(const char* hostPath) { ::rmdir(hostPath); }

}  // namespace quorvex
