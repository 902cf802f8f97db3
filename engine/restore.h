// --restore=DIR: puts back a backup that a run of this program made (--backup=DIR), as one commit of
// its own. Each file the backup's list names is copied beside the game's file of that name, with its
// mode, owner and times, made durable, and the commit moves every copy into place, with the commit's
// guarantees: all or nothing, and a restore cut short is finished by the next run. The backup stays
// as it is. A run makes no file that it does not replace (a file it adds to the game would have to
// be taken away again), so the files of the backup are every file the run changed.
#pragma once

#include <string_view>

#include "engine/program_plan.h"
#include "toolkit/host.h"

namespace quorvex {

// The whole restore: the start screen, what it will put back and the one confirmation, the look at
// the backup and the game, the copies, the commit and its last line. Gives the exit status: 0 when
// the backup is back in place or the operator declined, 1 when nothing was changed or the commit
// was cut short.
int restoreProgram(Host& host, const ProgramPlan& plan, std::string_view directory);

// What a restore from `directory` would put back, and whether it could, with nothing changed: 0 when
// it can go ahead, 1 when it cannot.
int checkRestore(Host& host, const ProgramPlan& plan, std::string_view directory);

}  // namespace quorvex
