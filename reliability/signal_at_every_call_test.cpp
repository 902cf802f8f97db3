// The built converter stopped by each of the console's four signals at every system call that makes,
// links, renames or removes a name (strace delivers the signal as the call returns): a run, a run with
// --backup=DIR, and a restore. Those calls are the moments at which what a signal finds can differ.
// Before the commit's record is in place, the run leaves the game directory and DIR exactly as they
// were (no file and no directory more: DIR, which the run makes, not there at all) and says
// "Interrupted: nothing was changed."; with the record in place it says the changes were being put in
// place, and the next run finishes them; after the record is gone, it leaves what one whole run leaves.
// The same runs meet a failing fsync (strace injects EIO) at each of theirs in turn, and never end in
// success over it.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "reliability/workspace.h"

namespace quorvex::reliability {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNothingChanged = "\nInterrupted: nothing was changed.\n";
constexpr std::string_view kRecorded =
    "\nInterrupted while the changes were put in place: run the program again to finish them.\n";
// The calls that make, link, rename or remove a name; of the opens, only those that create.
constexpr const char* kNamingCalls = "openat,open,creat,link,linkat,rename,renameat,renameat2,unlink,unlinkat,mkdir,"
                                     "mkdirat,rmdir";
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Runs at once: a fixed number, whatever the machine has.
constexpr int kRunsAtOnce = 4;

// strace, where the PATH has it and it may trace a program here; "" otherwise.
std::string usableStrace() {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    const fs::path candidate = fs::path(directory) / "strace";
    if (::access(candidate.c_str(), X_OK) != 0) continue;
    ChildOptions options{fs::temp_directory_path(), "/dev/null"};
    options.arguments = {"-qq", "-o", "/dev/null", "-e", "trace=none", "/bin/true"};
    ChildProcess probe(candidate.string(), options);
    return probe.wait() == ChildExit::exited(0) ? candidate.string() : "";
  }
  return "";
}

// Every entry below a directory (files and directories alike), and the files' bytes.
struct Tree {
  std::set<std::string> entries;
  GameFiles files;
  friend bool operator==(const Tree&, const Tree&) = default;
};

Tree treeOf(const fs::path& directory) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    tree.entries.insert(fs::relative(entry.path(), directory).string());
  }
  tree.files = readGameDirectory(directory);
  return tree;
}

// The game directory and the backup's beside it (nothing where it is not there).
struct Place {
  Tree game;
  std::optional<Tree> backup;
  friend bool operator==(const Place&, const Place&) = default;
};

const std::string kBackupDirectory = "../bak";

Place placeOf(const Workspace& workspace) {
  Place place{treeOf(workspace.gameDirectory()), std::nullopt};
  if (fs::exists(workspace.outside("bak"))) place.backup = treeOf(workspace.outside("bak"));
  return place;
}

std::string describe(const Place& place) {
  std::string text = "game:";
  for (const std::string& entry : place.game.entries) text += " " + entry;
  if (!place.backup) return text + "; no backup directory";
  text += "; backup:";
  for (const std::string& entry : place.backup->entries) text += " " + entry;
  return text;
}

// What a case stops, and where it starts from.
struct SignalledCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> answers;
  GameFiles game;
  std::vector<fs::path> directories;  // of the game's that hold no file
  GameFiles backup;                   // written to DIR before the run; no DIR when empty
  Place before;      // as the workspace then holds it
  Place after;       // after one whole run
};

void setUp(const Workspace& workspace, const SignalledCase& signalled) {
  for (const fs::path& directory : signalled.directories) fs::create_directories(workspace.gameDirectory() / directory);
  if (!signalled.backup.empty()) writeGameDirectory(workspace.outside("bak"), signalled.backup);
}

ProgramRun runCase(const Workspace& workspace, const SignalledCase& signalled) {
  ChildOptions options = workspace.options(signalled.answers);
  options.arguments = signalled.arguments;
  return runProgram(theConverter(), workspace, options);
}

const std::vector<SignalledCase>& signalledCases() {
  static const std::vector<SignalledCase> cases = [] {
    const ProgramUnderTest& converter = theConverter();
    const GameFiles game = sampleGame(sampleOf(converter, 3, 2));
    std::vector<SignalledCase> made{
        {"Run", {}, converter.answers, game, {}, {}, {}, {}},
        {"BackupRun", {"--backup=" + kBackupDirectory}, converter.answers, game, {}, {}, {}, {}},
    };
    // The restore starts from the game and the backup that the run with --backup left.
    Workspace backedUp(game);
    ChildOptions options = backedUp.options(converter.answers);
    options.arguments = {"--backup=" + kBackupDirectory};
    if (!(runProgram(converter, backedUp, options).exit == ChildExit::exited(0))) {
      throw std::runtime_error("the run with a backup failed");
    }
    std::vector<fs::path> directories;
    for (const auto& entry : fs::recursive_directory_iterator(backedUp.gameDirectory())) {
      if (entry.is_directory()) directories.push_back(fs::relative(entry.path(), backedUp.gameDirectory()));
    }
    made.push_back({"Restore", {"--restore=" + kBackupDirectory}, {"Y", ""}, backedUp.files(), directories,
                    readGameDirectory(backedUp.outside("bak")), {}, {}});
    for (SignalledCase& each : made) {
      Workspace clean(each.game);
      setUp(clean, each);
      each.before = placeOf(clean);
      const ProgramRun run = runCase(clean, each);
      if (!(run.exit == ChildExit::exited(0))) throw std::runtime_error(std::string(each.name) + " failed: " + run.screen);
      each.after = placeOf(clean);
    }
    return made;
  }();
  return cases;
}

// One signal at one call: the call's name and which of its calls it is (from 1), on the program's
// own thread.
struct SignalPoint {
  std::string call;
  int nth = 0;
  int signal = 0;
  std::string line;  // as strace showed the call
};

// Every naming call of one whole run of the converter in `workspace` under strace, in order.
std::vector<SignalPoint> namingCallsOf(const std::string& strace, const Workspace& workspace,
                                       const std::vector<std::string>& arguments, const std::vector<std::string>& answers,
                                       const std::string& calls = kNamingCalls) {
  const fs::path log = workspace.outside("calls.log");
  ChildOptions options = workspace.options(answers);
  options.arguments = {"-qq", "-o", log.string(), "-e", "trace=" + calls,
                       "-E", "ASAN_OPTIONS=detect_leaks=0", programPath(theConverter())};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  ChildProcess traced(strace, options);
  if (!(traced.wait(std::chrono::seconds(120)) == ChildExit::exited(0))) {
    throw std::runtime_error("the traced run failed: " + traced.output());
  }
  std::vector<SignalPoint> points;
  std::map<std::string, int> seen;
  std::ifstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('(');
    if (open == std::string::npos || line.starts_with("---") || line.starts_with("+++")) continue;
    const std::string call = line.substr(0, open);
    const int nth = ++seen[call];
    if ((call == "openat" || call == "open") && line.find("O_CREAT") == std::string::npos) continue;
    points.push_back({call, nth, 0, line});
  }
  return points;
}

std::vector<SignalPoint> namingCallsOf(const std::string& strace, const SignalledCase& signalled,
                                       const std::string& calls = kNamingCalls) {
  Workspace workspace(signalled.game);
  setUp(workspace, signalled);
  return namingCallsOf(strace, workspace, signalled.arguments, signalled.answers, calls);
}

// The converter in `workspace` under strace, which delivers `injected` (a signal, and perhaps a
// failure of the call) at the call of `point`.
ChildExit runStoppedAt(const std::string& strace, const Workspace& workspace, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& answers, const SignalPoint& point, const std::string& injected,
                       std::string* screen = nullptr) {
  ChildOptions options = workspace.options(answers);
  options.arguments = {"-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
                       std::string("trace=") + kNamingCalls + ",fsync", "-e",
                       "inject=" + point.call + ":" + injected + ":when=" + std::to_string(point.nth),
                       programPath(theConverter())};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  ChildProcess stopped(strace, options);
  const ChildExit exit = stopped.wait(std::chrono::seconds(120));
  if (screen != nullptr) *screen = stopped.output();
  return exit;
}

// What is wrong with the run stopped at `point`, and with the next run after it where a record
// stays; "" for nothing.
std::string stoppedAt(const std::string& strace, const SignalledCase& signalled, const SignalPoint& point) {
  Workspace workspace(signalled.game);
  setUp(workspace, signalled);
  std::string screen;
  const ChildExit exit = runStoppedAt(strace, workspace, signalled.arguments, signalled.answers, point,
                                      "signal=" + std::to_string(point.signal), &screen);
  const std::string where = std::string(::strsignal(point.signal)) + " at " + point.call + " #" +
                            std::to_string(point.nth) + ": ";
  if (!(exit == ChildExit::exited(128 + point.signal))) {
    std::ostringstream text;
    text << where << "ended with " << exit << ", screen: " << screen;
    return text.str();
  }
  const Place now = placeOf(workspace);
  if (fs::exists(workspace.path("QXCOMMIT.JNL"))) {
    if (!screen.ends_with(kRecorded)) return where + "a record stays, and the screen ends: " + screen;
    const ProgramRun next = runCase(workspace, signalled);
    if (!(next.exit == ChildExit::exited(0))) return where + "the run after it failed: " + next.screen;
    if (!(placeOf(workspace) == signalled.after)) {
      return where + "the run after it left " + describe(placeOf(workspace)) + "\nnot " + describe(signalled.after);
    }
    return "";
  }
  if (now == signalled.before) {
    return screen.ends_with(kNothingChanged) ? "" : where + "nothing changed, and the screen ends: " + screen;
  }
  if (now == signalled.after) {
    return screen.find("Interrupted") == std::string::npos ? "" : where + "done, yet the screen says: " + screen;
  }
  return where + "left " + describe(now) + "\nneither " + describe(signalled.before) + "\nnor " +
         describe(signalled.after);
}

// What is wrong with the run whose fsync at `point` failed (a file's, before anything changes, or a
// directory's, after a change the disk then did not make durable), and with the next run after it;
// "" for nothing. It never ends in success over the failure, unless it came after the commit's
// record was gone for good (`afterCommit`), at an erasure of what the run no longer needed (an old
// file's second name): its changes are then all in place.
std::string failedSyncAt(const std::string& strace, const SignalledCase& signalled, const SignalPoint& point,
                         bool afterCommit) {
  Workspace workspace(signalled.game);
  setUp(workspace, signalled);
  std::string screen;
  const ChildExit exit =
      runStoppedAt(strace, workspace, signalled.arguments, signalled.answers, point, "error=EIO", &screen);
  const std::string where = "EIO at fsync #" + std::to_string(point.nth) + ", " + point.line + ": ";
  const Place now = placeOf(workspace);
  if (exit == ChildExit::exited(0)) {
    if (!afterCommit) return where + "a success over a failure: " + screen;
    return now == signalled.after ? "" : where + "a success that left " + describe(now);
  }
  if (screen.find("DONE!") != std::string::npos) return where + "a failure that ends in success: " + screen;
  const bool inPlace = screen.find("QXCOMMIT.JNL went, but the disk did not make that durable") != std::string::npos;
  if (!inPlace && !fs::exists(workspace.path("QXCOMMIT.JNL"))) {
    if (!(now == signalled.before)) return where + "nothing changed, it says, yet it left " + describe(now);
    return screen.find("Nothing was changed.") != std::string::npos ? "" : where + "the screen ends: " + screen;
  }
  // The run after finishes the commit, or finds it finished.
  const ProgramRun next = runCase(workspace, signalled);
  if (!inPlace && !(next.exit == ChildExit::exited(0))) return where + "the run after it failed: " + next.screen;
  if (!(placeOf(workspace) == signalled.after)) {
    return where + "the run after it left " + describe(placeOf(workspace)) + "\nnot " + describe(signalled.after);
  }
  return "";
}

// Runs `each` over every point, a few at once, and gives what went wrong.
std::vector<std::string> failuresAt(const std::vector<SignalPoint>& points,
                                    const std::function<std::string(const SignalPoint&)>& each) {
  std::atomic<std::size_t> next{0};
  std::mutex found;
  std::vector<std::string> failures;
  std::vector<std::thread> runners;
  for (int k = 0; k < kRunsAtOnce; ++k) {
    runners.emplace_back([&] {
      for (std::size_t at; (at = next++) < points.size();) {
        std::string failure;
        try {
          failure = each(points[at]);
        } catch (const std::exception& error) {
          failure = error.what();
        }
        if (failure.empty()) continue;
        const std::lock_guard lock(found);
        failures.push_back(std::move(failure));
      }
    });
  }
  for (std::thread& runner : runners) runner.join();
  return failures;
}

class SignalAtEveryCallTest : public testing::TestWithParam<std::size_t> {};

TEST_P(SignalAtEveryCallTest, LeavesEverythingAsBeforeOrRecordedOrDoneAndSaysWhich) {
  const std::string strace = usableStrace();
  if (strace.empty()) GTEST_SKIP() << "needs strace, and a host that lets it trace a program";
  const SignalledCase& signalled = signalledCases().at(GetParam());
  ASSERT_TRUE(signalled.before.game.files == signalled.game) << "the case's workspace is not its game";
  std::vector<SignalPoint> points;
  for (const SignalPoint& call : namingCallsOf(strace, signalled)) {
    for (int signal : kSignals) points.push_back({call.call, call.nth, signal});
  }
  ASSERT_GT(points.size(), 40u) << "the run makes fewer names than any run makes";
  const std::vector<std::string> failures =
      failuresAt(points, [&](const SignalPoint& point) { return stoppedAt(strace, signalled, point); });
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << points.size() << " stops went wrong, the first:\n"
                                << failures.front();
}

TEST_P(SignalAtEveryCallTest, AFailedSyncAtEveryCallIsNeverTakenForSuccess) {
  const std::string strace = usableStrace();
  if (strace.empty()) GTEST_SKIP() << "needs strace, and a host that lets it trace a program";
  const SignalledCase& signalled = signalledCases().at(GetParam());
  // The fsyncs, and whether each comes after the one that makes the erasure of the commit's record
  // durable.
  std::vector<SignalPoint> points;
  std::set<int> afterCommit;
  bool recordErased = false, recordGone = false;
  for (const SignalPoint& call : namingCallsOf(strace, signalled, "fsync,unlink,unlinkat")) {
    if (call.call != "fsync") {
      recordErased = recordErased || call.line.find("QXCOMMIT.JNL\"") != std::string::npos;
      continue;
    }
    if (recordGone) afterCommit.insert(call.nth);
    recordGone = recordErased;
    points.push_back(call);
  }
  ASSERT_GT(points.size(), 5u) << "the run makes fewer files and names durable than any run does";
  ASSERT_TRUE(recordGone) << "the run erases no commit record";
  const std::vector<std::string> failures = failuresAt(points, [&](const SignalPoint& point) {
    return failedSyncAt(strace, signalled, point, afterCommit.contains(point.nth));
  });
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << points.size() << " failed syncs went wrong, the first:\n"
                                << failures.front();
}

// By the names of the cases, which are made only once a test runs.
std::string caseName(const testing::TestParamInfo<std::size_t>& info) {
  constexpr const char* kNames[] = {"Run", "BackupRun", "Restore"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(ConverterRuns, SignalAtEveryCallTest, testing::Values(0u, 1u, 2u), caseName);

// Two games back up into one directory, and both runs are killed as a power cut would end them:
// the second game's run before it made anything there (its first directory refused, then SIGKILL),
// the first game's run after the first step of its commit. Neither loses a file: the second game's
// next run takes away nothing of the first game's backup, whose own next run finishes its commit,
// backup and all.
TEST(SharedBackupDirectoryTest, TwoGamesKilledWhileBackingUpIntoOneDirectoryLoseNoFile) {
  const std::string strace = usableStrace();
  if (strace.empty()) GTEST_SKIP() << "needs strace, and a host that lets it trace a program";
  const ProgramUnderTest& converter = theConverter();
  const GameFiles first = sampleGame(sampleOf(converter, 3, 2));
  const GameFiles second = sampleGame(sampleOf(converter, 5, 3));
  ASSERT_NE(first, second);
  // What one whole run of each makes of it, with the first game's backup.
  Workspace firstClean(first);
  ChildOptions options = firstClean.options(converter.answers);
  options.arguments = {"--backup=" + kBackupDirectory};
  ASSERT_EQ(runProgram(converter, firstClean, options).exit, ChildExit::exited(0));
  Workspace secondClean(second);
  ASSERT_EQ(runProgram(converter, secondClean).exit, ChildExit::exited(0));

  Workspace firstGame(first);
  Workspace secondGame(second);
  const fs::path shared = firstGame.outside("shared");
  fs::create_directory(shared);
  const std::vector<std::string> backup = {"--backup=" + shared.string()};

  // The second game's run is killed where it would make its first directory there.
  const SignalPoint firstDirectory{"mkdirat", 1, SIGKILL, ""};
  runStoppedAt(strace, secondGame, backup, converter.answers, firstDirectory, "error=EIO:signal=SIGKILL");
  ASSERT_TRUE(fs::exists(secondGame.path("QXBACKUP.JNL")));
  ASSERT_TRUE(fs::is_empty(shared));

  // The first game's run, into the same directory, is killed after the first move of its commit.
  std::vector<SignalPoint> calls;
  {
    Workspace traced(first);
    fs::create_directory(traced.outside("shared"));
    calls = namingCallsOf(strace, traced, {"--backup=" + traced.outside("shared").string()}, converter.answers);
  }
  const auto move = std::find_if(calls.begin(), calls.end(), [](const SignalPoint& call) {
    return (call.call == "rename" || call.call == "renameat" || call.call == "renameat2") &&
           call.line.find("$\"") != std::string::npos;
  });
  ASSERT_NE(move, calls.end()) << "the commit moves no staged file";
  runStoppedAt(strace, firstGame, backup, converter.answers, *move, "signal=SIGKILL");
  ASSERT_TRUE(fs::exists(firstGame.path("QXCOMMIT.JNL")));

  // The second game's next run, without a backup, takes away what its own record says it made.
  const ProgramRun secondAgain = runProgram(converter, secondGame);
  EXPECT_EQ(secondAgain.exit, ChildExit::exited(0)) << secondAgain.screen;
  EXPECT_EQ(differences(secondClean.files(), secondGame.files()), "");
  EXPECT_FALSE(fs::exists(secondGame.path("QXBACKUP.JNL")));

  // The first game's next run finishes its commit, and its backup is whole.
  const ProgramRun firstAgain = runProgram(converter, firstGame, [&] {
    ChildOptions again = firstGame.options(converter.answers);
    again.arguments = backup;
    return again;
  }());
  EXPECT_EQ(firstAgain.exit, ChildExit::exited(0)) << firstAgain.screen;
  EXPECT_NE(firstAgain.screen.find("The changes of an interrupted run were put in place first."), std::string::npos)
      << firstAgain.screen;
  EXPECT_EQ(differences(firstClean.files(), firstGame.files()), "");
  EXPECT_EQ(differences(readGameDirectory(firstClean.outside("bak")), readGameDirectory(shared)), "");
}

}  // namespace
}  // namespace quorvex::reliability
