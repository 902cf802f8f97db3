// Answers to the configuration questions given beforehand: a file of OPTION=VALUE lines by option
// number (`--answers=FILE`), the defaults of the questions it leaves out (`--defaults`), and the
// same file written from the answers a run took (`--save-answers=FILE`).
//
// A value is held to the rules of a typed answer by the same reading, so that a file answers exactly
// as the keyboard would; where the keyboard asks again (a number out of range) or cuts (a name too
// long), the file is refused with its line, before the run has changed anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/config_copy.h"
#include "engine/option_table.h"
#include "toolkit/host.h"

namespace quorvex {

// What an answer line gives for a question: the value written into QUORVEX.CFG, or what is wrong with
// it. An empty line gives the default, as at the keyboard.
struct OptionAnswer {
  std::optional<std::string> value;
  std::string wrong;  // "takes a number from 1 to 15, not 99"
};
OptionAnswer answerFromLine(const OptionQuestion& question, std::string_view line);

// What an option takes, as a refusal says it: "a number from 1 to 15", "Y or N".
std::string answerRule(const OptionQuestion& question);

// The answers of the file, by option, each value as the file gives it, and whether every other
// question takes its default.
struct PresetAnswers {
  std::map<std::int32_t, std::string> values;
  bool defaults = false;
  // The value given for the option, the default where `defaults`, or nothing: the question is asked.
  std::optional<std::string> answerFor(const OptionQuestion& question) const;
};

// Reads the text of an answers file against the questions of `table`. Gives the answers, or the
// number of the first wrong line (from 1) and what is wrong with it.
struct AnswersParsed {
  PresetAnswers answers;
  std::size_t wrongLine = 0;
  std::string wrong;
};
AnswersParsed parseAnswers(std::string_view text, const OptionTable& table);

// The file of the answers that `insertions` (the table's, in order) took: a heading, then for every
// question its text as a comment and its OPTION=VALUE line, the value as an answer would give it.
std::string answersText(std::string_view program, const OptionTable& table,
                        const std::vector<ConfigInsertion>& insertions);

// Text from a file made fit for the screen: control characters shown as ^X.
std::string visibleText(std::string_view text);

// Reads the answers file at the host path `path` (relative to the game directory) through the disk,
// whole, once. On a refusal, its line is shown and nothing is given.
std::optional<PresetAnswers> readAnswersFile(Host& host, const std::string& path, const OptionTable& table,
                                             bool defaults);

// Whether `path` may take the saved answers: a file not there in a directory that takes new files, or
// an empty file; never a file that holds anything, a directory or a symbolic link. Gives what is
// wrong, or nothing.
std::optional<std::string> savedAnswersRefusal(Disk& disk, const std::string& path);

// Writes `text` to `path` as every file of the programs is written: a private temporary file beside
// it, made durable, then renamed over the name. Shows the line that says where the answers went, or
// why they did not; gives false then.
bool saveAnswersFile(Host& host, const std::string& path, std::string_view text);

}  // namespace quorvex
