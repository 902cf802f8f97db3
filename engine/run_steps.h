// The steps a run is made of: the start screen, the file list and the confirmation, the clean-up,
// one data file as the look found it, the existence reports, and the verdict.
#pragma once

#include <span>
#include <string_view>

#include "engine/run_look.h"
#include "toolkit/file_checks.h"
#include "toolkit/host.h"
#include "toolkit/prompts.h"

namespace quorvex {

// The start screen between its two rules: " Quorvex <program>, version <from>  to  <to>".
void showStartScreen(Console& console, std::string_view program, std::string_view from, std::string_view to);

// The files the run will change, the backup warning, and the one confirmation. Gives false, after
// "Aborted.", when the operator declines; on yes the screen is cleared for the work.
bool confirmRun(Console& console, std::string_view intro, std::span<const std::string_view> files);

// The one confirmation, asked after what it confirms is shown: gives false, after "Aborted.", unless
// the operator answers yes, and clears the screen for the run otherwise.
bool askToGoAhead(Console& console, std::string_view question);

// "<name> not found. Skipped." on a line of its own.
void reportNotFound(Console& console, std::string_view name);

// The open progress line of one file: "Converting <name> to <version> format...".
void writeProgressLine(Console& console, std::string_view action, std::string_view name, std::string_view version);

// The line of a stale file, which the commit deletes.
void reportStaleFile(Console& console, std::string_view name);

// Tells whether a file the run only looks for is there; one that is not is reported as not found.
FilePresence reportIfNotFound(Host& host, std::string_view name);

// The end of a run stopped by a line that answers a Y/N question with neither Y nor N: its line, then
// "Nothing was changed.", the final key and 1. Whatever the run had begun went as the stop unwound.
int endWithRefusedAnswer(Console& console, const RefusedAnswer& refused);

// The closing verdict: the success message, or the "Something went wrong!" lines.
void showVerdict(Console& console, bool failed);

// The closing verdict, the final key press, and the exit status: the success message and 0, or the
// "Something went wrong!" lines and 1.
int finishRun(Console& console, bool failed);

// The two lines at the end of a run whose backup is whole: where the old game is, and the command
// that puts it back (to be typed in the game directory where `inGameDirectory`).
void tellBackup(Console& console, std::string_view directory, std::string_view restoreCommand, bool inGameDirectory);

}  // namespace quorvex
