// The files a run keeps in the game directory for itself (the commit's record, the backup's record):
// orders that a later run follows. A run as root over a game of another user's would otherwise follow
// whatever that user wrote there, so such a file counts only when no one but the user the run works
// as (or root) could have written it, and only for the names it may name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/console.h"
#include "toolkit/disk.h"

namespace quorvex {

// What a run makes of a file that should hold one of its records.
struct RecordJudgement {
  bool there = false;    // there is a file (or something else) under the name
  std::string refusal;   // why it is no record of the run's, as words after its name; "" for one
  bool own() const { return there && refusal.empty(); }
};

// Judges the file under `name`: a regular file of one link, owned by the user the run works as or by
// root, that no other user may write.
RecordJudgement judgeOwnRecord(Disk& disk, std::string_view name);

// Whether `name` is one of `names`, letter case aside, as the game's names are looked up.
bool isOneOf(std::string_view name, const std::vector<std::string>& names);

// The line that refuses a record: its name, then why, then that the run follows no orders of it.
void tellRecordRefused(Console& console, std::string_view name, std::string_view refusal);

// The same as one reason, for the check's last line.
std::string recordRefusedReason(std::string_view name, std::string_view refusal);

}  // namespace quorvex
