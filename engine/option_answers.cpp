/*
 * Turns a text of OPTION=VALUE lines into answers checked against a program's questions, and turns
 * the values a run wrote back into such a text. Reading goes from readAnswersFile through
 * parseAnswers, which tries each value with answerFromLine but keeps it as given, so that it can
 * be read again when its question comes up. Saving takes the text of answersText to
 * saveAnswersFile, which fills a temporary file and renames it once savedAnswersRefusal has
 * nothing against the target. Both ways reach a host path through placedName, which has to tell
 * the disk the directory before the file's name is used.
 */
#include "engine/option_answers.h"


#include "engine/small_text.h"
#include "toolkit/file_checks.h"
#include "toolkit/open_file.h"
#include "toolkit/output.h"
#include "toolkit/replacement.h"
#include "toolkit/text.h"

namespace quorvex {

namespace {

// The temporary file of the saved answers, beside the file it becomes.
constexpr std::string_view kSavedAnswersTemporary = "QXANSWER.TMP";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's characters, not a copy, so it lasts no longer than they
// do. A text of blanks alone comes back empty.
std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool holdsControlCharacter(std::string_view text) {
  for (char c : text) {
    // Where char is signed, a byte from 0x80 up is negative and would count as below 32. The cast
    // keeps the bytes of accented letters out of the refusal.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) return true;
  }
  return false;
}

std::string quoted(std::string_view text) { return "\"" + visibleText(text) + "\""; }

// An option not in the table and one of kind Fixed both give null, so a file can't set a value the
// operator is never asked for. The pointer leads into `table`, which must outlive it.
const OptionQuestion* askedQuestion(const OptionTable& table, std::int32_t option) {
  for (const OptionInsertion& insertion : table) {
    for (const OptionQuestion& question : insertion.questions) {
      if (question.option == option && question.kind != AnswerKind::Fixed) return &question;
    }
  }
  return nullptr;
}

// The option number at the head of a line: digits only, at most nine of them.
std::optional<std::int32_t> optionNumber(std::string_view text) {
  // Nine digits reach at most 999,999,999, which fits in 32 bits, so the sum below can't overflow.
  // The empty text before an = with no number is refused here too.
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::int32_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The answer a value of QUORVEX.CFG stands for: what typed at the question writes that value.
std::string answerOfValue(const OptionQuestion& question, const std::string& value) {
  switch (question.kind) {
    case AnswerKind::Number: {
      // The value may hold a grouped number: "60,000" is read as 60000 and written without the
      // comma. One that doesn't read as a number stays as it is.
      const std::optional<std::int32_t> number = typedNumber(value);
      return number ? plainNumberText(*number) : value;
    }
    case AnswerKind::YesNo:
      // The value is compared with the question's own yes value, so an option that writes "2" for
      // yes gives Y for "2". Whatever differs from the yes value gives N.
      return value == question.yes ? "Y" : "N";
    case AnswerKind::Name:
    case AnswerKind::Colour:
    case AnswerKind::Fixed:
      break;
  }
  return value;
}

// The question as comment lines: its first line after the option's number, the others below it, and
// what it takes.
std::string questionComment(const OptionQuestion& question) {
  std::string text;
  for (const std::string& line : question.prompt) {
    if (withoutBlanks(line).empty()) continue;
    // The text is empty until the first line that isn't blank, so that line gets the option's
    // number even when the prompt starts with blank lines.
    text += (text.empty() ? "# Option " + plainNumberText(question.option) + ": " : std::string("#   ")) + line + "\n";
  }
  // The default as one would type it: for a yes-or-no question the key, not the value behind it.
  // An option whose N writes "0" shows N here.
  const std::string empty = question.kind == AnswerKind::YesNo ? std::string(1, question.defaultKey)
                            : question.kind == AnswerKind::Number ? plainNumberText(question.defaultNumber)
                                                                  : question.value;
  return text + "#   " + answerRule(question) + "; nothing after the = gives " + empty + "\n";
}

// A host path split into its directory, which the disk places outside, and the file's own name.
struct HostPlace {
  std::string directory;
  std::string name;
};

std::optional<HostPlace> placeOf(const std::string& path) {
#ifdef _WIN32
  constexpr std::string_view kSeparators = "/\\";
#else
  constexpr std::string_view kSeparators = "/";
#endif
  // The last separator parts the path: OUT/NEW.TXT gives the directory OUT and the name NEW.TXT. A
  // bare name gets "." as its directory.
  const std::size_t separator = path.find_last_of(kSeparators);
  HostPlace place;
  if (separator == std::string::npos) {
    place = {".", path};
  } else {
    // A separator at position 0 is the root itself and is kept. Cutting before it would leave an
    // empty directory for /NEW.TXT.
    place = {separator == 0 ? path.substr(0, 1) : path.substr(0, separator), path.substr(separator + 1)};
  }
  // Below the outside directory a backslash would part the name: such a name is no file's here.
  if (place.name.empty() || place.name == "." || place.name == ".." ||
      place.name.find('\\') != std::string::npos) {
    // A path that ends in a separator, such as OUT/, comes here as well, since nothing is left for
    // the name.
    return std::nullopt;
  }
  return place;
}

// The disk's name of the file at `path`, its directory placed outside.
std::optional<std::string> placedName(Disk& disk, const std::string& path) {
  const std::optional<HostPlace> place = placeOf(path);
  if (!place) return std::nullopt;
  // outsideName gets the file's name alone, so the directory reaches the disk only by this call.
  // It has to come before any use of the name.
  disk.placeOutside(place->directory);
  return outsideName(place->name);
}

// Only the path is passed through visibleText. The text is written as it comes, so a caller that
// puts file content into it must have made that visible first.
void showFileLine(Console& console, const std::string& path, Colour colour, std::string_view text) {
  writeColored(console, Colour::LightCyan, visibleText(path));
  writeLineColored(console, colour, text);
}

}  // namespace

std::string answerRule(const OptionQuestion& question) {
  switch (question.kind) {
    case AnswerKind::Number:
      // The limits are grouped as the refused number is, so a message reads "from 0 to 60,000, not
      // 60,001".
      return "a number from " + numberText(question.min) + " to " + numberText(question.max);
    case AnswerKind::YesNo:
      return "Y or N";
    case AnswerKind::Name:
    case AnswerKind::Colour:
      return "a name of up to " + std::to_string(question.capacity) + " characters";
    case AnswerKind::Fixed:
      break;
  }
  return "no answer";
}

OptionAnswer answerFromLine(const OptionQuestion& question, std::string_view line) {
  // Built before the kind is known, because each refusal below starts with the same rule;
  // parseAnswers puts the option's number in front of it.
  const std::string takes = "takes " + answerRule(question);
  switch (question.kind) {
    case AnswerKind::Name:
    case AnswerKind::Colour:
      // An empty line takes the default; any other is the name as typed, blanks and all.
      if (line.empty()) return {question.value, {}};
      if (line.size() > question.capacity) {
        return {std::nullopt, takes + ", and this one has " + std::to_string(line.size())};
      }
      return {std::string(line), {}};
    case AnswerKind::Number: {
      // The same reading as a typed number: blanks around it dropped, a blank line the default.
      const bool blank = line.find_first_not_of(' ') == std::string_view::npos;
      const std::optional<std::int32_t> number = blank ? question.defaultNumber : typedNumber(line);
      if (!number) return {std::nullopt, takes + ", and " + quoted(line) + " is no number"};
      // Both ends belong to the range: with 1 to 15, both 1 and 15 pass, while 0 and 16 are
      // refused. The default is held to the same limits.
      if (*number < question.min || *number > question.max) {
        return {std::nullopt, takes + ", not " + numberText(*number)};
      }
      // The number is written anew rather than copied from the line, so " 12 " gives "12" and
      // "60000" gives "60,000".
      return {numberText(*number), {}};
    }
    case AnswerKind::YesNo: {
      // The default key may be in either case. Any key other than Y or y makes no the default.
      if (line.empty()) return {question.defaultKey == 'Y' || question.defaultKey == 'y' ? question.yes : question.no, {}};
      if (line == "Y" || line == "y") return {question.yes, {}};
      if (line == "N" || line == "n") return {question.no, {}};
      return {std::nullopt, takes + ", not " + quoted(line)};
    }
    case AnswerKind::Fixed:
      break;
  }
  return {question.value, {}};
}

std::optional<std::string> PresetAnswers::answerFor(const OptionQuestion& question) const {
  // A value given for the option comes before the defaults, even an empty one. An empty text, here
  // or from `defaults` below, is what answerFromLine turns into the question's default.
  if (const auto given = values.find(question.option); given != values.end()) return given->second;
  if (defaults) return std::string();
  return std::nullopt;
}

AnswersParsed parseAnswers(std::string_view text, const OptionTable& table) {
  AnswersParsed parsed;
  // A text editor on Windows may begin the file with a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The line each option was given on, so that a second one is refused with the number of the
  // first instead of quietly replacing it.
  std::map<std::int32_t, std::size_t> givenOn;
  std::size_t number = 0;
  // Takes the current line number by reference, so it names the line being read. The values
  // gathered so far are cleared: a refused file gives no answers, not the part before the wrong
  // line.
  const auto refuse = [&](std::string why) {
    parsed.wrongLine = number;
    parsed.wrong = std::move(why);
    parsed.answers.values.clear();
    return parsed;
  };
  for (std::string_view line : linesOf(text)) {
    // Counted before blank and comment lines are skipped, so the number matches what an editor
    // shows.
    ++number;
    const std::string_view bare = withoutBlanks(line);
    if (bare.empty() || bare.front() == '#') continue;
    // The first = ends the option number and later ones belong to the value: 12=a=b gives "a=b".
    // The search runs on `line`, not `bare`, because blanks at the end of a name are part of it.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return refuse("it is no OPTION=VALUE line");
    const std::optional<std::int32_t> option = optionNumber(withoutBlanks(line.substr(0, equals)));
    if (!option) return refuse("it does not begin with an option number");
    const std::string_view value = line.substr(equals + 1);
    const OptionQuestion* question = askedQuestion(table, *option);
    const std::string named = "option " + plainNumberText(*option);
    if (question == nullptr) return refuse(named + " is no question of this program");
    if (const auto earlier = givenOn.find(*option); earlier != givenOn.end()) {
      return refuse(named + " was given on line " + std::to_string(earlier->second) + " already");
    }
    // Comes before the value is read, so that a tab or an escape in a name, which answerFromLine
    // would take, doesn't get into QUORVEX.CFG.
    if (holdsControlCharacter(value)) return refuse(named + ": the value holds a control character");
    const OptionAnswer answer = answerFromLine(*question, value);
    if (!answer.value) return refuse(named + " " + answer.wrong);
    givenOn[*option] = number;
    // Stores the value as given, not answer.value. Reading the converted value a second time could
    // fail: "2", the yes value of some option, is neither Y nor N.
    parsed.answers.values[*option] = std::string(value);
  }
  return parsed;
}

std::string answersText(std::string_view program, const OptionTable& table,
                        const std::vector<ConfigInsertion>& insertions) {
  std::string text = "# The answers of a run of " + std::string(program) +
                     ", one OPTION=VALUE a line, for --answers=FILE.\n";
  // Table and insertions are matched by position, and the shorter of the two ends the loop, as
  // with questions and values below.
  for (std::size_t i = 0; i < table.size() && i < insertions.size(); ++i) {
    const std::vector<OptionQuestion>& questions = table[i].questions;
    const std::vector<std::string>& values = insertions[i].values;
    for (std::size_t q = 0; q < questions.size() && q < values.size(); ++q) {
      // A fixed option still has its place in `values`, so `q` moves past it and the later values
      // stay with their questions.
      if (questions[q].kind == AnswerKind::Fixed) continue;
      text += questionComment(questions[q]);
      text += plainNumberText(questions[q].option) + "=" + answerOfValue(questions[q], values[q]) + "\n";
    }
  }
  return text;
}

std::optional<PresetAnswers> readAnswersFile(Host& host, const std::string& path, const OptionTable& table,
                                             bool defaults) {
  Console& console = host.console;
  const std::optional<std::string> name = placedName(host.disk, path);
  if (!name) {
    showFileLine(console, path, Colour::LightRed, " names no file to read the answers from.");
    return std::nullopt;
  }
  std::string text;
  if (const int error = readSmallText(host.disk, *name, text); error != 0) {
    showFileLine(console, path, Colour::LightRed,
                 error == kFileNotFound ? " cannot be read: there is no such file."
                                        : " cannot be read (error " + std::to_string(error) + ").");
    return std::nullopt;
  }
  AnswersParsed parsed = parseAnswers(text, table);
  // Lines count from 1, so 0 means that no line was refused. An empty file passes and gives no
  // values.
  if (parsed.wrongLine != 0) {
    showFileLine(console, path, Colour::LightRed,
                 ", line " + std::to_string(parsed.wrongLine) + ": " + parsed.wrong + ".");
    return std::nullopt;
  }
  parsed.answers.defaults = defaults;
  return parsed.answers;
}

std::optional<std::string> savedAnswersRefusal(Disk& disk, const std::string& path) {
  const std::optional<std::string> name = placedName(disk, path);
  if (!name) return "names no file to write the answers to";
  constexpr std::string_view kOwnFile = ": the answers need a file of their own, new or empty";
  LinkLook link;
  // The link is looked at before the other checks, so it is told as a link and not as what it
  // leads to. If the look itself fails, the checks below decide.
  if (disk.lookAtLink(*name, link) == 0 && link.isLink) return "is a symbolic link" + std::string(kOwnFile);
  std::uint64_t entries = 0;
  // Counting entries succeeds on a directory, and that success is the test; the count itself isn't
  // used.
  if (disk.countEntries(*name, entries) == 0) return "is a directory" + std::string(kOwnFile);
  switch (checkFile(disk, *name)) {
    case FilePresence::Missing:
      if (const int error = disk.checkCreatable(*name, ""); error != 0) {
        return error == kPathNotFound ? "cannot be made: the directory it goes into is not there"
                                      : "cannot be made: the directory it goes into takes no new files";
      }
      return std::nullopt;
    case FilePresence::Present: {
      OpenFile file(disk);
      std::uint64_t bytes = 0;
      if (const int error = disk.open(*name, OpenMode::Read, file.handle); error != 0) {
        return "cannot be looked at (error " + std::to_string(error) + ")";
      }
      if (const int error = disk.size(file.handle, bytes); error != 0) {
        return "cannot be looked at (error " + std::to_string(error) + ")";
      }
      file.close();
      if (bytes != 0) return "is not empty" + std::string(kOwnFile);
      return std::nullopt;
    }
    case FilePresence::Unreadable:
      break;
  }
  return "cannot be looked at";
}

bool saveAnswersFile(Host& host, const std::string& path, std::string_view text) {
  Console& console = host.console;
  Disk& disk = host.disk;
  const std::optional<std::string> name = placedName(disk, path);
  if (!name) {
    showFileLine(console, path, Colour::LightRed, " names no file: the answers were not written.");
    return false;
  }
  Replacement saved(disk, *name, outsideName(kSavedAnswersTemporary));
  int error = saved.create();
  // From here on the first error is the one that counts: each later step runs or reports only
  // while `error` is 0, though the close is made in any case.
  if (error == 0) error = writeText(disk, saved.handle(), text);
  // The close makes the answers durable; the rename keeps the temporary file's private mode.
  if (const int closed = saved.close(); error == 0) error = closed;
  // Looked at again right before the rename, which would follow a link: the file may have come
  // since the run began.
  if (error == 0) {
    // This places the same directory again, so the names held by `saved` still fit. Returning
    // without keep() leaves the temporary file to `saved`, as other failures do.
    if (const std::optional<std::string> refusal = savedAnswersRefusal(disk, path)) {
      showFileLine(console, path, Colour::LightRed, " " + *refusal + ": the answers were not written.");
      return false;
    }
    error = disk.renameAsIs(saved.temporary(), saved.replaced());
  }
  // Has to come before the general test for errors, which would say that the answers were not kept
  // although they stand under their name.
  if (error == kNotMadeDurable) {
    // The answers are under their name, but a restart may take the name away again.
    saved.keep();
    showFileLine(console, path, Colour::LightRed,
                 " holds the answers, but the disk did not make that durable (error " +
                     std::to_string(shownError(error)) + ").");
    return false;
  }
  if (error != 0) {
    showFileLine(console, path, Colour::LightRed,
                 " could not be written (error " + std::to_string(shownError(error)) + "): the answers were not kept.");
    return false;
  }
  saved.keep();
  writeColored(console, Colour::Green, "The answers of this run are in ");
  showFileLine(console, path, Colour::Green, ".");
  writeBlankLine(console);
  return true;
}

}  // namespace quorvex
