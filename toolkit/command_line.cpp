#include "toolkit/command_line.h"

#include <getopt.h>

#include <algorithm>

namespace quorvex {

namespace {

// The long options without a short form.
constexpr int kCheckOption = 256;
constexpr int kBackupOption = 257;
constexpr int kRestoreOption = 258;
constexpr int kGameVersionOption = 259;
constexpr int kAnswersOption = 260;
constexpr int kDefaultsOption = 261;
constexpr int kSaveAnswersOption = 262;

const option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"directory", required_argument, nullptr, 'C'},
    {"check", no_argument, nullptr, kCheckOption},
    {"backup", required_argument, nullptr, kBackupOption},
    {"restore", required_argument, nullptr, kRestoreOption},
    {"game-version", required_argument, nullptr, kGameVersionOption},
    {"answers", required_argument, nullptr, kAnswersOption},
    {"defaults", no_argument, nullptr, kDefaultsOption},
    {"save-answers", required_argument, nullptr, kSaveAnswersOption},
    {nullptr, 0, nullptr, 0},
};

// getopt's short options: the leading ':' has a missing value reported as ':' rather than '?'.
constexpr char kShortOptions[] = ":hVC:";
constexpr std::string_view kShortOptionLetters = "hVC";  // the same, without the colons

// The option as it was written, for an error that names it: a long one up to its "=", a short one
// with its dash. `word` is the argument that holds the option, one that getopt has taken whole, as it
// always has a long option's and a short one's that wants a value.
std::string writtenOption(std::string_view word, int shortOption) {
  if (word.starts_with("--")) return std::string(word.substr(0, word.find('=')));
  return std::string("-") + static_cast<char>(shortOption);
}

// Whether getopt's '?' is about a short option it does not know: optopt is then that letter, a char
// (negative for a byte beyond ASCII, where char is signed). Inside a cluster (-xy) getopt has not
// taken the word whole yet, so the word before optind is the one before it and cannot name it. For a
// long option optopt is 0 (a name it does not know) or the value of one that was given a value it
// takes none of (--check=yes, --help=yes): never a letter this program does not know.
bool isUnknownShortOption(int letter) {
  if (letter == 0 || letter < -128 || letter > 127) return false;
  return kShortOptionLetters.find(static_cast<char>(letter)) == std::string_view::npos;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::vector<std::string_view>& gameVersions) {
  // getopt_long wants a writable argv that starts with the program's name.
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.emplace_back("program");
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  bool help = false;
  bool version = false;
  bool check = false;
  std::string directory;
  std::string backup;
  std::string restore;
  std::string gameVersion;
  std::string answers;
  bool defaults = false;
  std::string saveAnswers;
  std::string error;
  opterr = 0;  // the errors are the program's own
  optind = 0;  // a fresh scan, however often this runs
  const int argc = static_cast<int>(words.size());
  for (;;) {
    const int option = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h': help = true; break;
      case 'V': version = true; break;
      case 'C':
        directory = optarg;
        // An empty value (-C "" from an unset variable, or --directory=) would mean "no -C" and work
        // on the current directory. The word before optind is the empty value itself unless it was
        // written with "=".
        if (error.empty() && directory.empty()) {
          const std::string_view word = argv[optind - 1];
          error = "option '" + writtenOption(word.starts_with("--") ? word : argv[optind - 2], 'C') +
                  "' needs a directory";
        }
        break;
      case kCheckOption: check = true; break;
      case kBackupOption:
      case kRestoreOption:
        (option == kBackupOption ? backup : restore) = optarg;
        // An empty directory is none, as for -C: never the game directory itself.
        if (error.empty() && std::string_view(optarg).empty()) {
          error =
              std::string("option '") + (option == kBackupOption ? "--backup" : "--restore") + "' needs a directory";
        }
        break;
      case kGameVersionOption:
        gameVersion = optarg;
        if (error.empty() &&
            std::find(gameVersions.begin(), gameVersions.end(), std::string_view(gameVersion)) == gameVersions.end()) {
          error = "option '--game-version' takes ";
          for (std::size_t k = 0; k < gameVersions.size(); ++k) {
            error += (k == 0 ? "" : " or ") + std::string(gameVersions[k]);
          }
          if (gameVersions.empty()) error += "no version";
          error += ", not '" + gameVersion + "'";
        }
        break;
      case kDefaultsOption: defaults = true; break;
      case kAnswersOption:
      case kSaveAnswersOption:
        (option == kAnswersOption ? answers : saveAnswers) = optarg;
        if (error.empty() && std::string_view(optarg).empty()) {
          error = std::string("option '") + (option == kAnswersOption ? "--answers" : "--save-answers") +
                  "' needs a file";
        }
        break;
      case ':':
        // MinGW's getopt_long says ':' too for a value given to an option that takes none (--check=yes),
        // where the GNU one says '?': both are an option this program does not know.
        if (error.empty() && std::string_view(argv[optind - 1]).find('=') != std::string_view::npos) {
          error = "unknown option '" + writtenOption(argv[optind - 1], optopt) + "'";
        }
        if (error.empty()) {
          const bool file = optopt == kAnswersOption || optopt == kSaveAnswersOption;
          error = "option '" + writtenOption(argv[optind - 1], optopt) + "' needs " +
                  (optopt == kGameVersionOption ? "a version" : file ? "a file" : "a directory");
        }
        break;
      default:
        if (error.empty()) {
          const std::string written = isUnknownShortOption(optopt) ? std::string("-") + static_cast<char>(optopt)
                                                                   : writtenOption(argv[optind - 1], optopt);
          error = "unknown option '" + written + "'";
        }
        break;
    }
  }
  // Operands are moved behind the options by getopt; none is taken.
  if (error.empty() && optind < argc) error = "unexpected argument '" + std::string(argv[optind]) + "'";
  if (error.empty() && !backup.empty() && !restore.empty()) {
    error = "options '--backup' and '--restore' do not go together";
  }
  if (error.empty() && !gameVersion.empty() && !restore.empty()) {
    error = "options '--game-version' and '--restore' do not go together";
  }
  // A restore asks no questions of the settings.
  if (error.empty() && !restore.empty() && (!answers.empty() || defaults || !saveAnswers.empty())) {
    error = std::string("options '--restore' and '") +
            (!answers.empty() ? "--answers" : defaults ? "--defaults" : "--save-answers") + "' do not go together";
  }

  CommandLine line;
  line.directory = directory;
  line.backup = backup;
  line.restore = restore;
  line.gameVersion = gameVersion;
  line.answers = answers;
  line.defaults = defaults;
  line.saveAnswers = saveAnswers;
  if (help) {
    line.action = CommandLine::Action::Help;
  } else if (version) {
    line.action = CommandLine::Action::Version;
  } else if (!error.empty()) {
    line.action = CommandLine::Action::UsageError;
    line.error = error;
  } else if (check) {
    line.action = CommandLine::Action::Check;
  }
  return line;
}

std::string programName(std::string_view startedAs, std::string_view installedName) {
#ifdef _WIN32
  // Windows takes either slash, and "C:name" is a name on drive C.
  constexpr std::string_view kSeparators = "/\\:";
#else
  constexpr std::string_view kSeparators = "/";
#endif
  const std::size_t separator = startedAs.find_last_of(kSeparators);
  std::string_view name = separator == std::string_view::npos ? startedAs : startedAs.substr(separator + 1);
#ifdef _WIN32
  // The system finds "name" as well as "name.exe" (in any letter case); the texts say "name".
  constexpr std::string_view kSuffix = ".exe";
  if (name.size() > kSuffix.size()) {
    const std::string_view tail = name.substr(name.size() - kSuffix.size());
    bool isSuffix = true;
    for (std::size_t i = 0; i < kSuffix.size(); ++i) {
      const char c = tail[i];
      isSuffix = isSuffix && (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == kSuffix[i];
    }
    if (isSuffix) name.remove_suffix(kSuffix.size());
  }
#endif
  return std::string(name.empty() ? installedName : name);
}

// Every line of the text fits a terminal of 80 columns, wrapped here by hand, and so must the lines
// of a program's `changes` behind the 49 columns that lead into its first line. The whole text fits
// the 24 lines of a console window with room to spare, so that the usage is still on the screen when
// a window of its own waits at the end; the manual page tells the rest.
std::string usageText(const ProgramSummary& p, std::string_view name) {
  const std::string program(name);
  return "Usage: " + program + " [OPTION]...\n" +
         "Takes a Quorvex game from version " + std::string(p.fromVersion) + " to " + std::string(p.toVersion) +
         ": " + std::string(p.changes) + "\n" +
         "Run it in the game's directory, the game stopped and a backup taken: it shows\n"
         "what it will change and asks once before it starts.\n"
         "\n"
         "  -C, --directory=DIR     work in DIR, as if started there\n"
         "      --check             tell what a run would do, and change nothing\n"
         "      --backup=DIR        keep every file the run changes, as it was, in DIR\n"
         "      --restore=DIR       put back the game that a run with --backup=DIR kept\n"
         "      --game-version=V    take the game for version V (" + std::string(p.fromVersion) + " or " +
         std::string(p.toVersion) + ")\n"
         "      --answers=FILE      take the answers from FILE, OPTION=VALUE lines (150=5)\n"
         "      --defaults          give every question not answered so its default\n"
         "      --save-answers=FILE keep the run's answers in FILE (new or empty)\n"
#ifdef _WIN32
         "  -h, --help, /?          show this text and end\n"
#else
         "  -h, --help              show this text and end\n"
#endif
         "  -V, --version           show the version and end\n"
         "\n"
         "Answers can come from a file, one a line: " + program + " < answers.txt\n"
         "Exit status: 0 a clean run, nothing to convert, or declined; 1 the run failed\n"
         "or changed nothing, met another run, or --check found a problem; 2 a wrong\n"
#ifdef _WIN32
         "command line; N \"Runtime error N\"; 130 Ctrl-C, Ctrl-Break or a closed window.\n"
         "The README beside the program tells the whole.\n";
#else
         "command line; N \"Runtime error N\"; 128+S ended by signal S (130: Ctrl-C).\n"
         // The page keeps its installed name whatever the program file is called.
         "The manual page: man " + std::string(p.installedName) + "\n";
#endif
}

std::string versionText(const ProgramSummary& p, std::string_view name) {
  return std::string(name) + " " + std::string(p.version) + "\n" + "Converts a Quorvex game from version " +
         std::string(p.fromVersion) + " to " + std::string(p.toVersion) + ".\n";
}

std::string shellWord(std::string_view word) {
#ifdef _WIN32
  constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.:\\/";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) return std::string(word);
  return "\"" + std::string(word) + "\"";
#else
  constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.,:/@%+=";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) return std::string(word);
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

std::string usageErrorText(std::string_view name, std::string_view error) {
  const std::string program(name);
  return program + ": " + std::string(error) + "\nTry '" + program + " --help'.\n";
}

}  // namespace quorvex
