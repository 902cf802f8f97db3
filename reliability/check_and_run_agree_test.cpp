// --check and the run over the same setups, with the built programs on the host's disk: for each
// setup, as root and as the game's owner, --check in one fresh copy of the game and the run with the
// program's whole answers in another. The two must agree: "The run can go ahead." and a clean run
// (exit 0, the screen and every file byte for byte what the same run on the test disk gives, on the
// same date), or "The run cannot go ahead: ..." and a run that names its problems, ends with "Nothing
// was changed." (exit 1) and leaves every file, the stale ones included, as it was, with no temporary
// file left. Each setup also says which way it goes, so that the two cannot pass by being wrong
// together.
//
// The programs' own read-only rule holds for root too: a file or directory without its owner's
// write bit is read-only, whoever runs the program. What differs between root and the owner is what
// the host's rights decide: a file of mode 000 does not even open for the owner, and a file owned by
// another user cannot be written by the owner.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "records/game_files.h"
#include "records/market_record.h"
#include "records/player_record_v18.h"
#include "reliability/workspace.h"

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kConfirmed = "(Y/[N]) Yes\n\n\n";
constexpr std::string_view kNothingChanged = "\nNothing was changed.\n*Press a key*\n";
constexpr std::string_view kCanGoAhead = "The run can go ahead.\n";
constexpr std::string_view kCannotGoAhead = "The run cannot go ahead: ";

bool isRoot() { return ::geteuid() == 0; }

std::string lastLine(const std::string& screen) {
  if (screen.empty()) return screen;
  const std::size_t end = screen.back() == '\n' ? screen.size() - 1 : screen.size();
  const std::size_t start = end == 0 ? std::string::npos : screen.rfind('\n', end - 1);
  return screen.substr(start == std::string::npos ? 0 : start + 1);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives the owner read and write on every file below `directory`, and search on every directory,
// so that a test process that is not root can read what a setup closed to it. Only modes change.
void openUp(const fs::path& directory) {
  std::error_code ec;
  const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(directory, owner | fs::perms::owner_exec, fs::perm_options::add, ec);
  for (const auto& entry : fs::recursive_directory_iterator(directory, ec)) {
    if (entry.is_symlink(ec)) continue;
    fs::permissions(entry.path(), entry.is_directory(ec) ? owner | fs::perms::owner_exec : owner,
                    fs::perm_options::add, ec);
  }
}

GameFiles filesBelow(const fs::path& directory) {
  openUp(directory);
  return readGameDirectory(directory);
}

// The options of a run in `game` with the program's whole answers, and of --check there, which
// reads nothing.
ChildOptions runOptions(const ProgramUnderTest& program, const Workspace& workspace, const fs::path& game) {
  ChildOptions options = workspace.options(program.answers);
  options.workingDirectory = game;
  return options;
}

ChildOptions checkOptions(ChildOptions options) {
  options.input = "/dev/null";
  options.arguments = {"--check"};
  return options;
}

// The run went the way the check said. `before` is the game as the run found it (less what the run
// erases as an earlier run's leftover), and `clean` the same run on the test disk.
void expectTheRunGoesTheWayOfTheCheck(const ProgramRun& check, const ProgramRun& run, const GameFiles& before,
                                      const GameFiles& after, const RunOutcome& clean) {
  const std::string verdict = lastLine(check.screen);
  if (verdict == kCanGoAhead) {
    EXPECT_EQ(check.exit, ChildExit::exited(0)) << check.screen << check.errors;
    ASSERT_EQ(clean.status, 0) << "the run on the test disk failed:\n" << clean.text;
    EXPECT_EQ(run.exit, ChildExit::exited(0)) << "the check said the run can go ahead\n" << run.screen << run.errors;
    EXPECT_EQ(textDifference(clean.text, run.screen), "");
    EXPECT_EQ(differences(clean.files, after), "");
    return;
  }
  ASSERT_TRUE(verdict.starts_with(kCannotGoAhead)) << check.screen << check.errors;
  EXPECT_EQ(check.exit, ChildExit::exited(1));
  EXPECT_EQ(run.exit, ChildExit::exited(1)) << "the check said: " << verdict << run.screen << run.errors;
  EXPECT_TRUE(run.screen.ends_with(kNothingChanged)) << "the check said: " << verdict << run.screen;
  EXPECT_EQ(differences(before, after), "");
  // What the run names as its problems, the check named too.
  const std::size_t confirmed = run.screen.find(kConfirmed);
  ASSERT_NE(confirmed, std::string::npos) << run.screen;
  const std::size_t told = confirmed + kConfirmed.size();
  const std::size_t end = run.screen.size() >= kNothingChanged.size() ? run.screen.size() - kNothingChanged.size() : 0;
  const std::vector<std::string> checked = linesOf(check.screen);
  for (const std::string& line : linesOf(run.screen.substr(told, end > told ? end - told : 0))) {
    EXPECT_NE(std::find(checked.begin(), checked.end(), line), checked.end())
        << "the run names a problem the check did not: " << line << "\n" << check.screen;
  }
}

// ---- The table of setups ----------------------------------------------------------------------

// Who runs the programs: root, or the unprivileged user who owns the game (the test's own user
// where the test does not run as root).
enum class RunAs { Root, Owner };

// What --check says of a setup: "" for "The run can go ahead.", else the reason it gives.
using Way = const char*;
constexpr Way kGoesAhead = "";

struct GameSetup {
  std::string name;
  const ProgramUnderTest* program;
  // The game's files changed, before they are copied; nullptr for the sample as it is.
  GameFiles (*files)(GameFiles game);
  // The copy changed before a program starts in it; `another` is a user other than the one who runs it.
  std::function<void(const Workspace& workspace, const Account& another)> apply;
  bool givesAFileAway;  // needs root, to give a file to another user or to set a file's attribute
  Way asRoot;
  Way asOwner;
  // A file of mode 000 that the run only looks for: the owner cannot open it, so the run takes it for
  // missing, as the same run on the test disk does when its open fails.
  std::string closedToTheOwner{};
};

void noChange(const Workspace&, const Account&) {}

// A file system that keeps no immutable or append-only attribute: the setup cannot be made there.
struct AttributeRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Sets or clears a file's or directory's immutable or append-only attribute (FS_IMMUTABLE_FL,
// FS_APPEND_FL), as chattr does.
void setAttribute(const fs::path& path, int attribute, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("open of " + path.string() + " failed: " + std::strerror(errno));
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | attribute : flags & ~attribute;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  const int error = errno;
  ::close(fd);
  if (!done && on) throw AttributeRefused(path.string() + " takes no attribute: " + std::strerror(error));
}

// Takes every attribute a setup set off the workspace's game again as it goes, so that it can go.
class AttributesCleared {
 public:
  explicit AttributesCleared(const Workspace& workspace) : game_(workspace.gameDirectory()) {}
  ~AttributesCleared() {
    std::error_code ec;
    const auto clear = [](const fs::path& path) {
      try {
        setAttribute(path, FS_IMMUTABLE_FL | FS_APPEND_FL, false);
      } catch (const std::runtime_error&) {
        // A link, or a file gone: nothing to clear.
      }
    };
    clear(game_);
    for (const auto& entry : fs::recursive_directory_iterator(game_, ec)) {
      if (!entry.is_symlink(ec)) clear(entry.path());
    }
  }
  AttributesCleared(const AttributesCleared&) = delete;
  AttributesCleared& operator=(const AttributesCleared&) = delete;

 private:
  fs::path game_;
};

// A verdict made at run time, kept for as long as the table.
Way keptWay(const std::string& way) {
  static std::set<std::string> kept;
  return kept.insert(way).first->c_str();
}

// A setup's name as a test's: letters, digits and underscores.
std::string testName(std::string name) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The immutable and the append-only attribute on each file the run replaces or deletes, and on each
// directory it changes: the check names the file the commit would meet first, the run stops before
// anything changes. `directories` pairs each directory with that file's verdict.
std::vector<GameSetup> attributeSetups(const ProgramUnderTest* program, const std::vector<std::string>& replaced,
                                       const std::vector<std::string>& deleted,
                                       const std::vector<std::pair<std::string, std::string>>& directories) {
  std::vector<std::pair<std::string, std::string>> targets;
  for (const std::string& name : replaced) targets.emplace_back(name, name + " cannot be replaced");
  for (const std::string& name : deleted) targets.emplace_back(name, name + " cannot be deleted");
  targets.insert(targets.end(), directories.begin(), directories.end());
  std::vector<GameSetup> made;
  for (const auto& [target, way] : targets) {
    for (const auto& [word, attribute] : {std::pair<const char*, int>{"immutable", FS_IMMUTABLE_FL},
                                          std::pair<const char*, int>{"append_only", FS_APPEND_FL}}) {
      const std::string name = target;
      const int flag = attribute;
      made.push_back({testName(program->name + "_" + word + "_" + (target == "." ? "game_directory" : target)),
                      program, nullptr,
                      [name, flag](const Workspace& w, const Account&) { setAttribute(w.path(name), flag, true); },
                      true, keptWay(way), keptWay(way)});
    }
  }
  return made;
}

// The commit's record of an earlier run that cannot be one: the check and the run refuse it alike,
// naming it, and change nothing.
GameFiles withCommitRecord(GameFiles game, std::string bytes) {
  game["QXCOMMIT.JNL"] = Bytes(bytes.begin(), bytes.end());
  return game;
}

void setMode(const Workspace& workspace, const std::string& name, fs::perms mode) {
  fs::permissions(workspace.path(name), mode);
}

const GameFiles& sampleOfProgram(const ProgramUnderTest& program) {
  static const GameFiles converter = sampleGame(sampleOf(theConverter(), 3, 2));
  static const GameFiles upgrader = sampleGame(sampleOf(theUpgrader(), 3, 2));
  return &program == &theConverter() ? converter : upgrader;
}

Bytes firstLines(const Bytes& text, int lines) {
  auto end = text.begin();
  for (int k = 0; k < lines && end != text.end(); ++k) end = std::find(end, text.end(), '\n') + 1;
  return Bytes(text.begin(), end);
}

template <typename Record>
void changeRecord(Bytes& file, std::size_t number, void (*change)(Record&)) {
  Record record;
  const std::size_t at = (number - 1) * sizeof record;
  std::memcpy(&record, file.data() + at, sizeof record);
  change(record);
  std::memcpy(file.data() + at, &record, sizeof record);
}

std::vector<GameSetup> setups() {
  const ProgramUnderTest* converter = &theConverter();
  const ProgramUnderTest* upgrader = &theUpgrader();
  return {
      {"converter_as_it_is", converter, nullptr, noChange, false, kGoesAhead, kGoesAhead},
      {"converter_NPCS_read_only", converter, nullptr,
       [](const Workspace& w, const Account&) { w.makeReadOnly("DATA\\NPCS.DAT"); }, false,
       "DATA\\NPCS.DAT cannot be replaced", "DATA\\NPCS.DAT cannot be replaced"},
      // The last file of the run: the run used to convert every file before it.
      {"converter_WANTED_of_mode_000", converter, nullptr,
       [](const Workspace& w, const Account&) { setMode(w, "DATA\\WANTED.DAT", fs::perms::none); }, false,
       "DATA\\WANTED.DAT cannot be replaced", "DATA\\WANTED.DAT does not open"},
      {"converter_DATA_read_only", converter, nullptr,
       [](const Workspace& w, const Account&) { w.makeReadOnly("DATA"); }, false, "DATA\\QXINTRO1.ANS cannot be deleted",
       "DATA\\QXINTRO1.ANS cannot be deleted"},
      {"converter_game_directory_read_only", converter, nullptr,
       [](const Workspace& w, const Account&) { w.makeReadOnly("."); }, false, "QUORVEX.CFG cannot be replaced",
       "QUORVEX.CFG cannot be replaced"},
      {"converter_NODE_read_only", converter, nullptr,
       [](const Workspace& w, const Account&) { w.makeReadOnly("NODE"); }, false,
       "NODE\\ONLINERS.DAT cannot be deleted", "NODE\\ONLINERS.DAT cannot be deleted"},
      {"converter_config_read_only", converter, nullptr,
       [](const Workspace& w, const Account&) { w.makeReadOnly("QUORVEX.CFG"); }, false,
       "QUORVEX.CFG cannot be replaced", "QUORVEX.CFG cannot be replaced"},
      {"converter_stale_file_undeletable", converter, nullptr,
       [](const Workspace& w, const Account&) { w.makeReadOnly("DATA\\QXINTRO3.ASC"); }, false,
       "DATA\\QXINTRO3.ASC cannot be deleted", "DATA\\QXINTRO3.ASC cannot be deleted"},
      {"converter_NPCS_missing", converter,
       [](GameFiles game) {
         game.erase("DATA\\NPCS.DAT");
         return game;
       },
       noChange, false, "DATA\\NPCS.DAT is missing, and the run would end in failure",
       "DATA\\NPCS.DAT is missing, and the run would end in failure"},
      {"converter_USERS_missing", converter,
       [](GameFiles game) {
         game.erase("DATA\\USERS.DAT");
         return game;
       },
       noChange, false, kGoesAhead, kGoesAhead},
      {"converter_KING_owned_by_another_user", converter, nullptr,
       [](const Workspace& w, const Account& another) { giveTo(w.path("DATA\\KING.DAT"), another); }, true,
       kGoesAhead, "DATA\\KING.DAT cannot be replaced"},
      {"converter_refused_market_record", converter,
       [](GameFiles game) {
         changeRecord<MarketRecordV17>(game.at("DATA\\PLMARKET.DAT"), 2, [](MarketRecordV17& r) { r.byte_0002 = 15; });
         return game;
       },
       noChange, false, "DATA\\PLMARKET.DAT cannot be converted", "DATA\\PLMARKET.DAT cannot be converted"},
      {"converter_config_of_147_lines", converter,
       [](GameFiles game) {
         game.at("QUORVEX.CFG") = firstLines(game.at("QUORVEX.CFG"), 147);
         return game;
       },
       noChange, false, "QUORVEX.CFG is too short for the 0.18 options",
       "QUORVEX.CFG is too short for the 0.18 options"},

      // The upgrader deletes no stale file, so it has no row of an undeletable one; the files it leaves
      // alone (NODE, the section files) may be as closed as they like.
      {"upgrader_as_it_is", upgrader, nullptr, noChange, false, kGoesAhead, kGoesAhead},
      {"upgrader_USERS_read_only", upgrader, nullptr,
       [](const Workspace& w, const Account&) { w.makeReadOnly("DATA\\USERS.DAT"); }, false,
       "DATA\\USERS.DAT cannot be replaced", "DATA\\USERS.DAT cannot be replaced"},
      {"upgrader_NPCS_of_mode_000", upgrader, nullptr,
       [](const Workspace& w, const Account&) { setMode(w, "DATA\\NPCS.DAT", fs::perms::none); }, false,
       "DATA\\NPCS.DAT cannot be replaced", "DATA\\NPCS.DAT does not open"},
      {"upgrader_KING_of_mode_000", upgrader, nullptr,
       [](const Workspace& w, const Account&) { setMode(w, "DATA\\KING.DAT", fs::perms::none); }, false, kGoesAhead,
       kGoesAhead, "DATA\\KING.DAT"},
      {"upgrader_DATA_read_only", upgrader, nullptr,
       [](const Workspace& w, const Account&) { w.makeReadOnly("DATA"); }, false, "DATA\\USERS.DAT cannot be replaced",
       "DATA\\USERS.DAT cannot be replaced"},
      {"upgrader_game_directory_read_only", upgrader, nullptr,
       [](const Workspace& w, const Account&) { w.makeReadOnly("."); }, false, "QUORVEX.CFG cannot be replaced",
       "QUORVEX.CFG cannot be replaced"},
      {"upgrader_NODE_read_only", upgrader, nullptr,
       [](const Workspace& w, const Account&) { w.makeReadOnly("NODE"); }, false, kGoesAhead, kGoesAhead},
      {"upgrader_config_read_only", upgrader, nullptr,
       [](const Workspace& w, const Account&) { w.makeReadOnly("QUORVEX.CFG"); }, false,
       "QUORVEX.CFG cannot be replaced", "QUORVEX.CFG cannot be replaced"},
      {"upgrader_NPCS_missing", upgrader,
       [](GameFiles game) {
         game.erase("DATA\\NPCS.DAT");
         return game;
       },
       noChange, false, "DATA\\NPCS.DAT is missing, and the run would end in failure",
       "DATA\\NPCS.DAT is missing, and the run would end in failure"},
      {"upgrader_USERS_missing", upgrader,
       [](GameFiles game) {
         game.erase("DATA\\USERS.DAT");
         return game;
       },
       noChange, false, kGoesAhead, kGoesAhead},
      {"upgrader_NPCS_owned_by_another_user", upgrader, nullptr,
       [](const Workspace& w, const Account& another) { giveTo(w.path("DATA\\NPCS.DAT"), another); }, true,
       kGoesAhead, "DATA\\NPCS.DAT cannot be replaced"},
      {"upgrader_refused_player_record", upgrader,
       [](GameFiles game) {
         changeRecord<PlayerRecordV18>(game.at("DATA\\NPCS.DAT"), 2, [](PlayerRecordV18& r) { r.byte_0063 = 10; });
         return game;
       },
       noChange, false, "DATA\\NPCS.DAT cannot be converted", "DATA\\NPCS.DAT cannot be converted"},
      {"upgrader_config_of_194_lines", upgrader,
       [](GameFiles game) {
         game.at("QUORVEX.CFG") = firstLines(game.at("QUORVEX.CFG"), 194);
         return game;
       },
       noChange, false, "QUORVEX.CFG is too short for the 0.20 options",
       "QUORVEX.CFG is too short for the 0.20 options"},
  };
}

// The verdicts of the rows below live as long as the table.
std::vector<GameSetup> recordAndAttributeSetups() {
  static const std::vector<std::string> kConverterVerdicts = {
      "QUORVEX.CFG cannot be replaced", "DATA\\QXINTRO1.ANS cannot be deleted", "NODE\\ONLINERS.DAT cannot be deleted",
      "DATA\\USERS.DAT cannot be replaced"};
  static const std::string kNoRegularFile = "QXCOMMIT.JNL is no regular file";
  static const std::string kNoRecord = "QXCOMMIT.JNL cannot be read as a record of this program's";
  std::vector<GameSetup> made;
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    const auto directory = [](const Workspace& w, const Account&) { fs::create_directory(w.path("QXCOMMIT.JNL")); };
    made.push_back({program->name + "_commit_record_a_directory", program, nullptr, directory, false,
                    kNoRegularFile.c_str(), kNoRegularFile.c_str()});
    made.push_back({program->name + "_commit_record_empty", program,
                    [](GameFiles game) { return withCommitRecord(std::move(game), ""); }, noChange, false,
                    kNoRecord.c_str(), kNoRecord.c_str()});
    made.push_back({program->name + "_commit_record_garbage", program,
                    [](GameFiles game) { return withCommitRecord(std::move(game), "\x1b[2Jrm -rf /\r\nend\r\n"); },
                    noChange, false, kNoRecord.c_str(), kNoRecord.c_str()});
  }
  const std::vector<std::string> converterData = {"DATA\\USERS.DAT", "DATA\\NPCS.DAT",  "DATA\\KING.DAT",
                                                  "DATA\\MAIL.DAT",  "DATA\\RQUESTS.DAT", "DATA\\DRINKS.DAT",
                                                  "DATA\\PLMARKET.DAT", "DATA\\WANTED.DAT", "QUORVEX.CFG"};
  const std::vector<std::string> converterStale = {"DATA\\QXINTRO1.ANS", "DATA\\QXINTRO1.ASC", "DATA\\QXINTRO2.ANS",
                                                   "DATA\\QXINTRO2.ASC", "DATA\\QXINTRO3.ANS", "DATA\\QXINTRO3.ASC",
                                                   "NODE\\ONLINERS.DAT"};
  for (GameSetup& setup : attributeSetups(&theConverter(), converterData, converterStale,
                                          {{".", kConverterVerdicts[0]}, {"DATA", kConverterVerdicts[1]},
                                           {"NODE", kConverterVerdicts[2]}})) {
    made.push_back(std::move(setup));
  }
  for (GameSetup& setup : attributeSetups(&theUpgrader(), {"DATA\\USERS.DAT", "DATA\\NPCS.DAT", "QUORVEX.CFG"}, {},
                                          {{".", kConverterVerdicts[0]}, {"DATA", kConverterVerdicts[3]}})) {
    made.push_back(std::move(setup));
  }
  return made;
}

struct GameSetupCase {
  GameSetup setup;
  RunAs as;
};

void PrintTo(const GameSetupCase& c, std::ostream* out) {
  *out << c.setup.name << (c.as == RunAs::Root ? ", as root" : ", as the owner");
}

std::vector<GameSetupCase> setupCases() {
  std::vector<GameSetupCase> cases;
  std::vector<GameSetup> all = setups();
  for (GameSetup& setup : recordAndAttributeSetups()) all.push_back(std::move(setup));
  for (const GameSetup& setup : all) {
    for (RunAs as : {RunAs::Root, RunAs::Owner}) cases.push_back({setup, as});
  }
  return cases;
}

class GameSetupTest : public testing::TestWithParam<GameSetupCase> {};

TEST_P(GameSetupTest, TheCheckSaysWhichWayTheRunGoes) {
  const GameSetup& setup = GetParam().setup;
  const RunAs as = GetParam().as;
  const ProgramUnderTest& program = *setup.program;
  if (as == RunAs::Root && !isRoot()) GTEST_SKIP() << "needs root: the case runs the programs as root";
  if (setup.givesAFileAway && !isRoot()) {
    GTEST_SKIP() << "needs root, to give a file of the game to another user or to set a file's attribute";
  }
  // As root, the owner is an unprivileged user the game is given to; else the test's own user is.
  std::optional<Account> owner;
  if (as == RunAs::Owner && isRoot()) owner = unprivilegedAccount();
  const Account another = as == RunAs::Root ? unprivilegedAccount() : Account{0, 0};
  const GameFiles game = setup.files ? setup.files(sampleOfProgram(program)) : sampleOfProgram(program);

  const CalendarDate date = SystemClock().today();
  ProgramRun check;
  {
    Workspace workspace(game, owner);
    const AttributesCleared cleared(workspace);
    try {
      setup.apply(workspace, another);
    } catch (const AttributeRefused& refused) {
      GTEST_SKIP() << "the file system of the test's directory " << refused.what();
    }
    check = runProgram(program, workspace, checkOptions(runOptions(program, workspace, workspace.gameDirectory())));
    EXPECT_EQ(differences(game, filesBelow(workspace.gameDirectory())), "") << "the check changed the game";
  }
  ProgramRun run;
  GameFiles after;
  {
    Workspace workspace(game, owner);
    const AttributesCleared cleared(workspace);
    setup.apply(workspace, another);
    run = runProgram(program, workspace, runOptions(program, workspace, workspace.gameDirectory()));
    after = filesBelow(workspace.gameDirectory());
  }
  DiskSetup onTestDisk{.date = date};
  if (as == RunAs::Owner && !setup.closedToTheOwner.empty()) {
    onTestDisk.fault = {.nth = 1, .error = kAccessDenied, .op = DiskOp::Open, .file = setup.closedToTheOwner};
  }
  const RunOutcome clean = runWholeProgram(program, game, onTestDisk);
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the runs";

  const std::string way = as == RunAs::Root ? setup.asRoot : setup.asOwner;
  EXPECT_EQ(lastLine(check.screen), way.empty() ? std::string(kCanGoAhead) : std::string(kCannotGoAhead) + way + ".\n")
      << check.screen << check.errors;
  expectTheRunGoesTheWayOfTheCheck(check, run, game, after, clean);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, GameSetupTest, testing::ValuesIn(setupCases()),
                         [](const testing::TestParamInfo<GameSetupCase>& info) {
                           return info.param.setup.name + (info.param.as == RunAs::Root ? "_as_root" : "_as_owner");
                         });

// ---- A small disk -----------------------------------------------------------------------------

constexpr std::uint64_t kPage = 4096;  // what a tmpfs sets aside at a time

// A tmpfs of a fixed size of the test's own, unmounted at the end however the test ends.
class SmallDisk {
 public:
  SmallDisk(const fs::path& at, std::uint64_t bytes) : at_(at) {
    fs::create_directories(at_);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      refusal_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (refusal_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Empty when the disk is mounted, else why not.
  const std::string& refusal() const { return refusal_; }
  fs::path gameDirectory() const { return at_ / "game"; }

  std::uint64_t freeBytes() const {
    struct statvfs space {};
    if (::statvfs(at_.c_str(), &space) != 0) throw std::runtime_error("statvfs of " + at_.string() + " failed");
    return std::uint64_t{space.f_bavail} * space.f_frsize;
  }

  // Empties the disk, puts a fresh copy of the game on it (the owner's, where there is one) and fills
  // it to leave exactly `free` bytes, a whole number of pages, or as much as there is when `free` is
  // none. Gives the bytes left free.
  std::uint64_t holdGame(const GameFiles& game, const std::optional<Account>& owner,
                         std::optional<std::uint64_t> free) {
    openUp(at_);
    for (const auto& entry : fs::directory_iterator(at_)) fs::remove_all(entry.path());
    writeGameDirectory(gameDirectory(), game);
    if (owner) giveTo(gameDirectory(), *owner);
    const std::uint64_t available = freeBytes();
    if (!free) return available;
    if (*free > available) {
      throw std::runtime_error("the disk holds " + std::to_string(available) + " bytes free beside the game, not " +
                               std::to_string(*free));
    }
    if (*free < available) {
      const fs::path filler = at_ / "FILLER";
      const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) throw std::runtime_error("open of " + filler.string() + " failed: " + std::strerror(errno));
      const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(available - *free));
      ::close(fd);
      if (error != 0) throw std::runtime_error("fallocate of " + filler.string() + " failed: " + std::strerror(error));
    }
    if (freeBytes() != *free) {
      throw std::runtime_error("the disk has " + std::to_string(freeBytes()) + " bytes free, not " +
                               std::to_string(*free));
    }
    return *free;
  }

 private:
  fs::path at_;
  std::string refusal_;
};

// The game of the small disk: every new file beside its old one comes to a few MB.
const GameFiles& largeGame(const ProgramUnderTest& program) {
  static const GameFiles converter = sampleGame(sampleOf(theConverter(), 1500, 750));
  static const GameFiles upgrader = sampleGame(sampleOf(theUpgrader(), 1500, 750));
  return &program == &theConverter() ? converter : upgrader;
}

constexpr std::uint64_t kDiskBytes = 16 * 1024 * 1024;
constexpr std::string_view kTooLittleRoom = "The run cannot go ahead: the disk has too little room for the run.\n";

// The room a clean run's new files take on the disk, in whole pages: what the run writes beside the
// old files before its commit can take away none of them.
std::uint64_t roomOfNewFiles(const GameFiles& before, const GameFiles& after) {
  std::uint64_t room = 0;
  for (const auto& [name, bytes] : after) {
    auto old = before.find(name);
    if (old == before.end() || old->second != bytes) room += (bytes.size() + kPage - 1) / kPage * kPage;
  }
  return room;
}

// The figure of the check's room line: "... the run needs 4.2 MB at its fullest ...", in bytes.
std::optional<std::uint64_t> neededFigure(const std::string& screen) {
  static const std::regex figure("the run needs ([0-9,]+)\\.([0-9]) MB at its fullest");
  std::smatch match;
  if (!std::regex_search(screen, match, figure)) return std::nullopt;
  std::string whole = match[1];
  std::erase(whole, ',');
  return std::stoull(whole) * 1'000'000 + std::stoull(match[2]) * 100'000;
}

struct SmallDiskCase {
  const ProgramUnderTest* program;
  RunAs as;
};

void PrintTo(const SmallDiskCase& c, std::ostream* out) {
  *out << c.program->name << (c.as == RunAs::Root ? ", as root" : ", as the owner");
}

// The program run as root or as the game's owner on a small disk of the test's own.
class SmallDiskTest : public testing::TestWithParam<SmallDiskCase> {
 protected:
  void SetUp() override {
    if (!isRoot()) GTEST_SKIP() << "needs root, to mount a file system of a fixed size";
    if (GetParam().as == RunAs::Owner) owner_ = unprivilegedAccount();
    workspace_.emplace(GameFiles{}, owner_);
    // One disk for the check and one for the run, so that the two can run side by side.
    for (const char* name : {"check-disk", "run-disk"}) {
      disks_.push_back(std::make_unique<SmallDisk>(workspace_->outside(name), kDiskBytes));
      if (!disks_.back()->refusal().empty()) {
        GTEST_SKIP() << "this machine does not let the test mount a tmpfs: " << disks_.back()->refusal();
      }
    }
    runOptions_ = runOptions(program(), *workspace_, disks_[1]->gameDirectory());
    checkOptions_ = checkOptions(runOptions_);
    checkOptions_.workingDirectory = disks_[0]->gameDirectory();
  }

  const ProgramUnderTest& program() const { return *GetParam().program; }
  SmallDisk& checkDisk() { return *disks_[0]; }
  SmallDisk& runDisk() { return *disks_[1]; }

  ProgramRun checkWith(const GameFiles& game, std::optional<std::uint64_t> free) {
    checkDisk().holdGame(game, owner_, free);
    const ProgramRun check = runProgram(program(), *workspace_, checkOptions_);
    EXPECT_EQ(differences(game, filesBelow(checkDisk().gameDirectory())), "") << "the check changed the game";
    return check;
  }

  bool canGoAhead(const GameFiles& game, std::uint64_t free) {
    return lastLine(checkWith(game, free).screen) == kCanGoAhead;
  }

  // The least free room, in whole pages, at which the check lets the run go ahead, found from the
  // figure of its room line and then page by page.
  std::uint64_t roomTheCheckAsksFor(const GameFiles& game) {
    const ProgramRun roomy = checkWith(game, std::nullopt);
    EXPECT_EQ(lastLine(roomy.screen), kCanGoAhead) << roomy.screen;
    const std::optional<std::uint64_t> figure = neededFigure(roomy.screen);
    if (!figure) {
      ADD_FAILURE() << "no room line in the check:\n" << roomy.screen;
      return 0;
    }
    // The figure is rounded to 0.1 MB.
    std::uint64_t low = (*figure > 60'000 ? *figure - 60'000 : 0) / kPage;
    std::uint64_t high = (*figure + 60'000) / kPage + 1;
    EXPECT_FALSE(canGoAhead(game, low * kPage)) << "at " << low * kPage << " bytes free";
    EXPECT_TRUE(canGoAhead(game, high * kPage)) << "at " << high * kPage << " bytes free";
    while (high - low > 1) {
      const std::uint64_t middle = (low + high) / 2;
      (canGoAhead(game, middle * kPage) ? high : low) = middle;
    }
    return high * kPage;
  }

  // --check and the run at `free` bytes free, side by side, each on a fresh copy of `game`.
  struct Agreement {
    ProgramRun check;
    ProgramRun run;
    GameFiles after;
  };
  Agreement bothWith(const GameFiles& game, std::uint64_t free) {
    checkDisk().holdGame(game, owner_, free);
    runDisk().holdGame(game, owner_, free);
    ChildProcess check(workspace_->program(program()), checkOptions_);
    ChildProcess run(workspace_->program(program()), runOptions_);
    Agreement result;
    result.check.exit = check.wait(120s);
    result.run.exit = run.wait(120s);
    result.check.screen = check.output();
    result.check.errors = check.errors();
    result.run.screen = run.output();
    result.run.errors = run.errors();
    EXPECT_EQ(differences(game, filesBelow(checkDisk().gameDirectory())), "") << "the check changed the game";
    result.after = filesBelow(runDisk().gameDirectory());
    return result;
  }

  std::optional<Account> owner_;
  std::optional<Workspace> workspace_;
  // Unmounted before the workspace goes.
  std::vector<std::unique_ptr<SmallDisk>> disks_;
  ChildOptions runOptions_;
  ChildOptions checkOptions_;
};

// At every free size from well below the room the check asks for to well above it, densest at it:
// below, the check says there is too little room and the run changes nothing; from it on, the check
// lets the run go ahead and the run goes through. The room asked for is the figure the check names,
// no less than the clean run's new files take, and not far more.
TEST_P(SmallDiskTest, AtEveryFreeSizeAroundTheNeedTheCheckAndTheRunAgree) {
  const GameFiles& game = largeGame(program());
  const CalendarDate date = SystemClock().today();
  const RunOutcome clean = runWholeProgram(program(), game, DiskSetup{.date = date});
  ASSERT_EQ(clean.status, 0) << clean.text;
  const std::uint64_t newFiles = roomOfNewFiles(game, clean.files);

  const std::uint64_t need = roomTheCheckAsksFor(game);
  std::cout << program().name << ": the new files take " << newFiles << " bytes, the check asks for " << need
            << " bytes free\n";
  EXPECT_GE(need, newFiles) << "the check lets a run go ahead without room for its new files";
  EXPECT_LE(need, newFiles + 256 * 1024) << "the check asks for far more room than the run takes";
  const ProgramRun atNeed = checkWith(game, need);
  const std::optional<std::uint64_t> figure = neededFigure(atNeed.screen);
  ASSERT_TRUE(figure) << atNeed.screen;
  EXPECT_LE(need, *figure + 50'000 + kPage) << atNeed.screen;
  EXPECT_GE(need + 50'000, *figure) << atNeed.screen;

  constexpr int kPagesFromTheNeed[] = {-256, -64, -32, -16, -12, -10, -8, -6, -5, -4, -3, -2, -1, 0, 1,
                                       2,    3,   4,   5,   6,   8,   10,  12, 16, 24, 32, 48, 64, 128, 256};
  for (int pages : kPagesFromTheNeed) {
    const std::uint64_t free = need + static_cast<std::uint64_t>(static_cast<std::int64_t>(pages) * std::int64_t{kPage});
    SCOPED_TRACE(std::to_string(free) + " bytes free, " + std::to_string(pages) + " pages from the need");
    const Agreement both = bothWith(game, free);
    EXPECT_EQ(lastLine(both.check.screen), pages < 0 ? kTooLittleRoom : kCanGoAhead) << both.check.screen;
    expectTheRunGoesTheWayOfTheCheck(both.check, both.run, game, both.after, clean);
  }
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the runs";
}

// A temporary file that an earlier run left behind is erased by the run before it looks at the game,
// so its room is the run's: with the disk short of the need by less than the leftover takes, the check
// lets the run go ahead, and the run goes through.
TEST_P(SmallDiskTest, ALeftoverTemporaryFileIsRoomTheRunHas) {
  const GameFiles& game = largeGame(program());
  const std::uint64_t need = roomTheCheckAsksFor(game);
  GameFiles withLeftover = game;
  withLeftover["DATA\\USERS.TMP"] = Bytes(256 * kPage, 0x5a);
  const CalendarDate date = SystemClock().today();
  const RunOutcome clean = runWholeProgram(program(), withLeftover, DiskSetup{.date = date});

  const Agreement both = bothWith(withLeftover, need - 64 * kPage);
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the runs";
  EXPECT_EQ(lastLine(both.check.screen), kCanGoAhead) << both.check.screen;
  expectTheRunGoesTheWayOfTheCheck(both.check, both.run, game, both.after, clean);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, SmallDiskTest,
                         testing::Values(SmallDiskCase{&theConverter(), RunAs::Root},
                                         SmallDiskCase{&theConverter(), RunAs::Owner},
                                         SmallDiskCase{&theUpgrader(), RunAs::Root},
                                         SmallDiskCase{&theUpgrader(), RunAs::Owner}),
                         [](const testing::TestParamInfo<SmallDiskCase>& info) {
                           return info.param.program->name + (info.param.as == RunAs::Root ? "_as_root" : "_as_owner");
                         });

// ---- Mounts of the test's own -----------------------------------------------------------------

// A mount at `at` (a tmpfs with the options, or `from` bound there), taken away again with it.
class Mount {
 public:
  Mount(const fs::path& at, const char* options, const fs::path& from = {}) : at_(at) {
    fs::create_directories(at_);
    const bool bound = !from.empty();
    if (::mount(bound ? from.c_str() : "tmpfs", at_.c_str(), bound ? nullptr : "tmpfs", bound ? MS_BIND : 0,
                options) != 0) {
      refusal_ = std::strerror(errno);
    }
  }
  ~Mount() {
    if (refusal_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  const std::string& refusal() const { return refusal_; }

 private:
  fs::path at_;
  std::string refusal_;
};

enum class MountedSetup {
  FewFreeInodes,        // the game on a tmpfs whose free inodes are fewer than the run's new files
  BackupOnABindMount,   // --backup=DIR on a bind mount of the game's own file system, which takes no link across
};

struct MountedCase {
  const ProgramUnderTest* program;
  MountedSetup setup;
};

void PrintTo(const MountedCase& c, std::ostream* out) {
  *out << c.program->name << (c.setup == MountedSetup::FewFreeInodes ? ", few free inodes" : ", DIR on a bind mount");
}

class MountedSetupTest : public testing::TestWithParam<MountedCase> {};

// As root: the check and the run agree where the file system decides. With too few free inodes the
// check refuses and the run changes nothing; a backup directory on a bind mount is found, by a probe
// link, to take no link from the game, so the check counts copies and the run makes copies.
TEST_P(MountedSetupTest, TheCheckAndTheRunAgreeOnWhatTheFileSystemTakes) {
  if (!isRoot()) GTEST_SKIP() << "needs root, to mount file systems of the test's own";
  const ProgramUnderTest& program = *GetParam().program;
  const GameFiles& game = sampleOfProgram(program);
  const CalendarDate date = SystemClock().today();
  const RunOutcome clean = runWholeProgram(program, game, DiskSetup{.date = date});
  ASSERT_EQ(clean.status, 0) << clean.text;
  Workspace workspace(GameFiles{});
  // The check and the run each on a fresh copy of the game, in a directory of their own.
  std::vector<std::unique_ptr<Mount>> mounts;
  const auto place = [&](const std::string& name) -> std::optional<fs::path> {
    const fs::path at = workspace.outside(name);
    if (GetParam().setup == MountedSetup::FewFreeInodes) {
      mounts.push_back(std::make_unique<Mount>(at, "size=64m,nr_inodes=4096"));
      if (!mounts.back()->refusal().empty()) return std::nullopt;
      writeGameDirectory(at / "game", game);
      // Remounted with two inodes to spare: fewer than the new files of either program's run.
      struct statvfs space {};
      if (::statvfs(at.c_str(), &space) != 0) return std::nullopt;
      const std::string fewer = "size=64m,nr_inodes=" + std::to_string(space.f_files - space.f_ffree + 2);
      if (::mount("tmpfs", at.c_str(), "tmpfs", MS_REMOUNT, fewer.c_str()) != 0) return std::nullopt;
    } else {
      writeGameDirectory(at / "game", game);
      fs::create_directories(at / "held");
      mounts.push_back(std::make_unique<Mount>(at / "bak", nullptr, at / "held"));
      if (!mounts.back()->refusal().empty()) return std::nullopt;
    }
    return at / "game";
  };
  const std::optional<fs::path> checked = place("check");
  const std::optional<fs::path> ran = place("run");
  if (!checked || !ran) GTEST_SKIP() << "this machine does not let the test mount: " << std::strerror(errno);
  const std::vector<std::string> backup =
      GetParam().setup == MountedSetup::BackupOnABindMount ? std::vector<std::string>{"--backup=../bak"}
                                                           : std::vector<std::string>{};
  ChildOptions checking = checkOptions(runOptions(program, workspace, *checked));
  checking.arguments.insert(checking.arguments.end(), backup.begin(), backup.end());
  const ProgramRun check = runProgram(program, workspace, checking);
  EXPECT_EQ(differences(game, filesBelow(*checked)), "") << "the check changed the game";
  std::map<std::string, ino_t> oldInodes;
  for (const auto& [name, bytes] : game) {
    struct stat info {};
    if (::stat(hostPathOf(*ran, name).c_str(), &info) == 0) oldInodes[name] = info.st_ino;
  }
  ChildOptions running = runOptions(program, workspace, *ran);
  running.arguments = backup;
  const ProgramRun run = runProgram(program, workspace, running);
  const GameFiles after = filesBelow(*ran);
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the runs";

  if (GetParam().setup == MountedSetup::FewFreeInodes) {
    EXPECT_TRUE(lastLine(check.screen).ends_with("can take too few new files.\n")) << check.screen;
    expectTheRunGoesTheWayOfTheCheck(check, run, game, after, clean);
    return;
  }
  EXPECT_EQ(lastLine(check.screen), kCanGoAhead) << check.screen;
  EXPECT_NE(check.screen.find(": as copies, made before the commit, since it cannot link them there."),
            std::string::npos)
      << check.screen;
  EXPECT_EQ(run.exit, ChildExit::exited(0)) << run.screen << run.errors;
  EXPECT_EQ(differences(clean.files, after), "");
  // Every file the run replaced or deleted is in the backup as it was, a copy of its own.
  const fs::path kept = ran->parent_path() / "bak";
  for (const auto& [name, bytes] : game) {
    auto now = after.find(name);
    if (now != after.end() && now->second == bytes) continue;
    struct stat info {};
    ASSERT_EQ(::stat(hostPathOf(kept, name).c_str(), &info), 0) << name << " is not in the backup";
    EXPECT_NE(info.st_ino, oldInodes.at(name)) << name << " is the old file itself, not a copy";
    EXPECT_EQ(readGameDirectory(kept).at(name), bytes) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, MountedSetupTest,
                         testing::Values(MountedCase{&theConverter(), MountedSetup::FewFreeInodes},
                                         MountedCase{&theConverter(), MountedSetup::BackupOnABindMount},
                                         MountedCase{&theUpgrader(), MountedSetup::FewFreeInodes},
                                         MountedCase{&theUpgrader(), MountedSetup::BackupOnABindMount}),
                         [](const testing::TestParamInfo<MountedCase>& info) {
                           return info.param.program->name + (info.param.setup == MountedSetup::FewFreeInodes
                                                                  ? "_few_free_inodes"
                                                                  : "_backup_on_a_bind_mount");
                         });

}  // namespace
}  // namespace quorvex::reliability
