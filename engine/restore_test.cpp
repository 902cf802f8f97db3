// A restore copies each file of the backup as the look found it: a file that grows or shrinks
// between the look and its copy (another hand at work in the backup's directory) is not put back,
// and nothing of the game changes.
#include <gtest/gtest.h>

#include <string>

#include "engine/backup_names.h"
#include "engine/program_plan.h"
#include "engine/restore.h"
#include "testsupport/bytes.h"
#include "testsupport/forwarding_disk.h"
#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"

namespace quorvex {
namespace {

using testsupport::bytesOf;
using testsupport::ForwardingDisk;
using testsupport::MemoryDisk;
using testsupport::ScriptedConsole;
using testsupport::SetClock;

// A disk on which the backup's file has grown by the time it is copied.
class GrowingDisk final : public ForwardingDisk {
 public:
  explicit GrowingDisk(MemoryDisk& below) : ForwardingDisk(below), memory_(below) {}
  int duplicate(std::string_view from, std::string_view to, std::string_view replacing, bool mayLink,
                Duplication& made) override {
    memory_.addFile("OLD\\DATA\\USERS.DAT", bytesOf("old players, and more"));
    return ForwardingDisk::duplicate(from, to, replacing, mayLink, made);
  }

 private:
  MemoryDisk& memory_;
};

TEST(RestoreTest, ABackupFileThatChangedBeforeItsCopyIsNotPutBack) {
  ProgramPlan plan;
  plan.title = "Converter";
  plan.oldVersion = "0.17";
  plan.newVersion = "0.18";
  plan.dataFiles.push_back(DataFileRow{kUsersFile, {}, nullptr});
  MemoryDisk memory;
  memory.addFile("DATA\\USERS.DAT", bytesOf("new players"));
  memory.addFile("OLD\\DATA\\USERS.DAT", bytesOf("old players"));
  memory.addFile("OLD\\QXBACKUP.TXT",
                 bytesOf("Quorvex maintenance: a backup of the game before a run\r\nprogram\tConverter\r\nfrom\t0.17\r\n"
                         "to\t0.18\r\nfile\t11\tDATA\\USERS.DAT\r\nend\r\n"));
  GrowingDisk disk(memory);
  ScriptedConsole console({"Y", ""});
  SetClock clock{CalendarDate{2026, 12, 20}};
  Host host{console, disk, clock};
  EXPECT_EQ(restoreProgram(host, plan, "OLD"), 1);
  EXPECT_NE(console.text().find(shownName(outsideName("DATA\\USERS.DAT"), "OLD") + " changed while the restore copied it: it holds 21 bytes, where "
                                "the backup's list says 11.\n\nNothing was changed.\n"),
            std::string::npos)
      << console.text();
  EXPECT_EQ(memory.contents("DATA\\USERS.DAT"), bytesOf("new players"));
  EXPECT_EQ(memory.fileNames(),
            (std::vector<std::string>{"DATA\\USERS.DAT", "OLD\\DATA\\USERS.DAT", "OLD\\QXBACKUP.TXT"}));
}

}  // namespace
}  // namespace quorvex
