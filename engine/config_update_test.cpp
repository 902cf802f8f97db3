/*
 * Runs updateConfig against a disk on which QUORVEX.CFG fails the erase check but the rename still
 * works, and expects the result, files and console text of that mixed ending.
 */
#include "engine/config_update.h"

#include <gtest/gtest.h>

#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "testsupport/vanishing_disk.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

TEST(UpdateConfig, ADeleteAlertFailsTheUpdateEvenWhenTheRenameThenWorks) {
  MemoryDisk memory;
  memory.addFile("QUORVEX.CFG", bytesOf("a\r\nb\r\n"));
  VanishingDisk disk(memory);
  ScriptedConsole console;
  SetClock clock(CalendarDate{2026, 12, 20});
  Host host{console, disk, clock};
  // No insertions are passed, so none can be unwritten: false comes from the failed erase check
  // alone.
  EXPECT_FALSE(updateConfig(host, "0.20", {}));
  EXPECT_EQ(memory.contents("QUORVEX.CFG"), bytesOf("a\r\nb\r\n"));
  EXPECT_FALSE(memory.hasFile("TEMP.CFG"));
  EXPECT_EQ(console.text(), "Updating QUORVEX.CFG to 0.20 format...File-Alert! Unable to DELETE : QUORVEX.CFG\n DONE.\n");
}

}  // namespace
}  // namespace quorvex
