/*
 * Turns what the disk tells of a record file into a refusal phrase, empty when every test passes,
 * and joins that phrase to the file's name for the console or as a plain reason.
 */
#include "engine/own_record.h"

#include <algorithm>

#include "toolkit/output.h"
#include "toolkit/text.h"

namespace quorvex {

RecordJudgement judgeOwnRecord(Disk& disk, std::string_view name) {
  RecordJudgement judgement;
  FileFacts facts;
  const int error = disk.lookAtFile(name, facts);
  // A missing file is not refused: `there` stays false and the reason empty, so own() is false
  // without a refusal to tell.
  if (error == kFileNotFound || error == kPathNotFound) return judgement;
  judgement.there = true;
  // The error is tested first, since the facts count only after a look that succeeded; the first
  // test that fails gives the only reason.
  if (error != 0) {
    judgement.refusal = " cannot be looked at (error " + std::to_string(error) + ")";
  } else if (facts.kind != FileFacts::Kind::File) {
    judgement.refusal = " is no regular file";
  } else if (!facts.ownedByRunner) {
    judgement.refusal = " is a file of " + facts.owner + "'s, not of the user this run works as";
  } else if (facts.othersMayWrite) {
    judgement.refusal = " may be written by users besides its owner";
  } else if (facts.links != 1) {
    judgement.refusal = " has other names (links) besides this one";
  }
  return judgement;
}

bool isOneOf(std::string_view name, const std::vector<std::string>& names) {
  const std::string wanted = upperCase(name);
  // Both sides are upper-cased, so "a.Dat" matches "A.DAT"; an empty list matches nothing.
  return std::any_of(names.begin(), names.end(), [&](const std::string& one) { return upperCase(one) == wanted; });
}

void tellRecordRefused(Console& console, std::string_view name, std::string_view refusal) {
  writeColored(console, Colour::LightCyan, name);
  writeLineColored(console, Colour::LightRed,
                   std::string(refusal) +
                       ": a run takes no orders from it. If no run of this program as this user left it, remove it "
                       "and run again.");
}

std::string recordRefusedReason(std::string_view name, std::string_view refusal) {
  // No separator is added, as each refusal judgeOwnRecord gives begins with a space.
  return std::string(name) + std::string(refusal);
}

}  // namespace quorvex
