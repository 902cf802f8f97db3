// The Windows programs in a console of their own, as after a double click: Wine started on a terminal
// makes a console for the program alone, so the pseudo-terminal here is that console's window, read
// back byte for byte. A Ctrl-C shows its line and waits for a key before the window would close, keeps
// the exit status 130, and changes nothing. Runs where QUORVEX_WINDOWS_BUILD names the Windows build
// (tools/run-tests.sh sets it once that build is made), with its Wine prefix.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "tests/game_directory.h"
#include "testsupport/pty_session.h"

using namespace quorvex::testsupport;

namespace quorvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A 0.17 game of records of zeros, as the command line tests make it.
void makeGame(const GameDirectory& game) {
  game.write("DATA/USERS.DAT", Bytes(2 * 1313));
  game.write("DATA/NPCS.DAT", Bytes(1313));
  game.write("QUORVEX.CFG", configText(numberedLines(150)));
}

std::map<std::string, Bytes> filesOf(const GameDirectory& game) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(game.path())) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), game.path()).string()] = *game.read(
        fs::relative(entry.path(), game.path()).string());
  }
  return files;
}

TEST(WindowsConsole, ACtrlCShowsItsLineAndWaitsForAKeyInAWindowOfItsOwn) {
  const char* build = std::getenv("QUORVEX_WINDOWS_BUILD");
  if (build == nullptr || !fs::exists(fs::path(build) / "converter" / "converter.exe")) {
    GTEST_SKIP() << "no Windows build named by QUORVEX_WINDOWS_BUILD (tools/run-tests.sh names it)";
  }
  const std::string wine = (fs::path(SOURCE_DIRECTORY) / "cmake" / "wine.sh").string();
  struct Moment {
    const char* what;
    const char* question;    // the prompt the interrupt comes at
    const char* before;      // typed before it, at the confirmation
    const char* closingKey;  // the key that closes the window
  };
  // At a key question any key closes the window. At a typed line Windows breaks the read off and
  // any key closes it; Wine keeps the line read, which Enter ends.
  for (const Moment& moment : {Moment{"at the confirmation", "(Y/[N])", "", "x"},
                               Moment{"at a typed answer", "[Default is Anchor road]", "y", "\r"}}) {
    SCOPED_TRACE(moment.what);
    GameDirectory game;
    makeGame(game);
    const auto before = filesOf(game);
    ProcessOptions options;
    options.workingDirectory = game.path();
    options.environment = {"WINEPREFIX=" + (fs::path(build) / "wine-prefix").string()};
    PtySession run(wine, {(fs::path(build) / "converter" / "converter.exe").string()}, options);
    if (*moment.before != '\0') {
      ASSERT_TRUE(run.waitForOutput("(Y/[N])", 120s)) << run.output();
      run.send(moment.before);
    }
    ASSERT_TRUE(run.waitForOutput(moment.question, 120s)) << run.output();
    std::this_thread::sleep_for(500ms);
    run.interrupt();
    ASSERT_TRUE(run.waitForOutput("Interrupted: nothing was changed.", 30s)) << run.output();
    ASSERT_TRUE(run.waitForOutput("Press a key to close this window.", 30s)) << run.output();
    // The window stays until the key.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(run.running());
    run.send(moment.closingKey);
    EXPECT_EQ(run.waitForExit(60s), ExitStatus::exited(130)) << run.output();
    EXPECT_EQ(filesOf(game), before);
  }
}

}  // namespace
}  // namespace quorvex::test
