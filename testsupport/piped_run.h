// The piped runs of a built program, on either host: runPiped with its ExitStatus, ProcessOptions and
// PipedRun. On POSIX they come with the pseudo-terminal session; on Windows on their own.
#pragma once

#ifdef _WIN32
#include "testsupport/piped_run_windows.h"
#else
#include "testsupport/pty_session.h"
#endif
