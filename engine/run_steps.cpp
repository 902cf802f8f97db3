/*
 * Writes what the operator sees around a conversion, from the title to the closing verdict, and
 * turns the outcome into a result for the caller. The confirmation gives a bool, and the functions
 * that end a run give its exit status. Nothing is kept between calls except what stands on the
 * console, so the order of calls matters: a progress line is left open, and whatever is written
 * next continues it unless the line is ended first.
 */
#include "engine/run_steps.h"

#include <string>

#include "toolkit/file_checks.h"
#include "toolkit/output.h"
#include "toolkit/prompts.h"
#include "toolkit/text.h"

namespace quorvex {

namespace {
// Sets the width of both title rules and of the row of asterisks in the success verdict, so these
// change together.
constexpr std::int16_t kTitleRuleLength = 51;
}  // namespace

void showStartScreen(Console& console, std::string_view program, std::string_view from, std::string_view to) {
  const std::string rule = repeatText(kTitleRuleLength, kRuleCharacter);
  clearScreen(console);
  writeBlankLine(console);
  writeLineColored(console, Colour::LightMagenta, rule);
  // The view is copied into a string because a literal and a string_view cannot be joined with +.
  writeColored(console, Colour::Magenta, " Quorvex " + std::string(program) + ", version ");
  writeColored(console, Colour::LightBlue, from);
  writeColored(console, Colour::Magenta, "  to  ");
  writeLineColored(console, Colour::Yellow, to);
  writeLineColored(console, Colour::LightMagenta, rule);
  writeBlankLine(console);
}

bool confirmRun(Console& console, std::string_view intro, std::span<const std::string_view> files) {
  writeLineColored(console, Colour::LightGreen, intro);
  // An empty list writes no line here, and the warning and the question still follow.
  for (std::string_view file : files) writeLineColored(console, Colour::LightCyan, " " + std::string(file));
  writeBlankLine(console);
  writeBlankLine(console);
  writeLineColored(console, Colour::LightRed, "You should backup your Quorvex game (all files) before proceeding.");
  return askToGoAhead(console, "Go ahead with Conversion");
}

bool askToGoAhead(Console& console, std::string_view question) {
  writeLineColored(console, Colour::Green, "");
  if (!askYesNo(console, question, 'N', "the confirmation")) {
    // The screen is not cleared on this path, so what was to be confirmed stays in view above the
    // message.
    writeBlankLine(console);
    writeLineColored(console, Colour::LightRed, "Aborted.");
    return false;
  }
  clearScreen(console);
  writeBlankLine(console);
  return true;
}

void reportNotFound(Console& console, std::string_view name) {
  writeColored(console, Colour::LightCyan, name);
  writeLineColored(console, Colour::LightRed, " not found. Skipped.");
}

void writeProgressLine(Console& console, std::string_view action, std::string_view name, std::string_view version) {
  writeColored(console, Colour::Green, std::string(action) + " ");
  writeColored(console, Colour::LightCyan, name);
  writeColored(console, Colour::Green, " to ");
  writeColored(console, Colour::Yellow, version);
  // No line end is written, so that the file's outcome can follow on the same line.
  writeColored(console, Colour::Green, " format...");
}

FilePresence reportIfNotFound(Host& host, std::string_view name) {
  FilePresence presence = checkFile(host.disk, name);
  // Every result other than Present gets the same message; the caller receives the exact value and
  // can still tell the cases apart.
  if (presence != FilePresence::Present) reportNotFound(host.console, name);
  return presence;
}

void reportStaleFile(Console& console, std::string_view name) {
  writeColored(console, Colour::Green, "the file ");
  writeColored(console, Colour::LightCyan, name);
  writeLineColored(console, Colour::Green, " has been deleted...");
}

int endWithRefusedAnswer(Console& console, const RefusedAnswer& refused) {
  // The stop can come while a progress line is open; without this the refusal would run on behind
  // its text.
  console.endOpenLine();
  writeLineColored(console, Colour::LightRed, refused.what());
  return endWithNothingChanged(console);
}

void showVerdict(Console& console, bool failed) {
  writeBlankLine(console);
  writeBlankLine(console);
  if (failed) {
    writeLineColored(console, Colour::White, "Something went wrong! Replace your backup and repeat the process.");
    writeLineColored(console, Colour::White, "Read the update docs carefully before attempting to run this program.");
    writeLineColored(console, Colour::White, "You might be trying to upgrade an too old version of Quorvex.");
    writeBlankLine(console);
  } else {
    // The parentheses matter: they give 51 asterisks, while braces would make a two-character
    // string of the codes 51 and '*'.
    writeLineColored(console, Colour::White, std::string(kTitleRuleLength, '*'));
    writeLineColored(console, Colour::Yellow, "DONE!");
    writeColored(console, Colour::Green, "You should view the file ");
    writeColored(console, Colour::LightCyan, "README!");
    writeLineColored(console, Colour::Green, ", before doing anything else.");
    writeBlankLine(console);
    writeBlankLine(console);
    writeLineColored(console, Colour::White, "If you plan to allow the NPCs to marry and have kids then you");
    writeLineColored(console, Colour::White, "should reset the NPC data file through the editor.exe program.");
    writeLineColored(console, Colour::White, "You should do this because otherwise there will be a shortage of female");
    writeLineColored(console, Colour::White, "NPC's (Unless you create the females manually).");
    writeBlankLine(console);
    writeBlankLine(console);
  }
}

// The verdict is written before the key is awaited, so the operator can read it before the program
// ends. The same flag picks the text and the status, which keeps the two in agreement.
int finishRun(Console& console, bool failed) {
  showVerdict(console, failed);
  pressAKey(console);
  return failed ? 1 : 0;
}

void tellBackup(Console& console, std::string_view directory, std::string_view restoreCommand, bool inGameDirectory) {
  writeColored(console, Colour::Green, "The game as it was before the run is in ");
  writeColored(console, Colour::LightCyan, directory);
  writeLineColored(console, Colour::Green, ".");
  // The command on a line of its own: it is as long as the directory's name, and copied whole.
  writeLineColored(console, Colour::Green,
                   inGameDirectory ? "To put it back, run this in the game directory:" : "To put it back, run:");
  // No full stop follows, unlike after the directory above, because it would be copied along with
  // the command.
  writeLineColored(console, Colour::LightCyan, restoreCommand);
  writeBlankLine(console);
}

}  // namespace quorvex
