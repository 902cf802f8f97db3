// Test helpers for the configuration updates of both programs: crafted configuration files, the
// lines of a written one, and the fault and crash loops that every update must survive.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "toolkit/clock.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/host.h"

namespace quorvex::testsupport {

// The old line N of a crafted configuration file; `width` pads it so that a file spans several of
// the reader's and writer's chunks.
inline std::string oldLine(int n, std::size_t width = 0) {
  std::string line = "old line " + std::to_string(n);
  if (line.size() < width) line.append(width - line.size(), '.');
  return line;
}

inline std::vector<std::string> numberedLines(int count, std::size_t width = 0) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back(oldLine(n, width));
  return lines;
}

inline Bytes crLfFile(const std::vector<std::string>& lines) {
  Bytes bytes;
  for (const auto& line : lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

// The lines of a file that must be written with CR LF line ends only; any other line end, or a
// last line without one, fails the test.
inline std::vector<std::string> crLfLinesOf(const Bytes& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<char>(bytes[i]);
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      lines.push_back(line);
      line.clear();
      ++i;
    } else {
      if (c == '\r' || c == '\n') ADD_FAILURE() << "a stray line end at byte " << i;
      line.push_back(c);
    }
  }
  if (!line.empty()) ADD_FAILURE() << "a last line without CR LF: " << line;
  return lines;
}

// One update run on its own disk and console.
struct UpdateRun {
  MemoryDisk disk;
  ScriptedConsole console;
  SetClock clock{CalendarDate{}};
  Host host{console, disk, clock};
  std::optional<bool> result;     // set when the update returned
  std::optional<FatalStop> stop;  // set when it stopped
  bool crashed = false;

  explicit UpdateRun(std::vector<std::string> answers) : console(std::move(answers)) {}

  void run(const std::function<bool(Host&)>& update) {
    try {
      result = update(host);
    } catch (const FatalStop& fatal) {
      stop = fatal;
    } catch (const DiskCrash&) {
      crashed = true;
    }
  }

  Bytes file(std::string_view name) const { return disk.contents(name).value_or(Bytes{}); }
};

// Where each failing file operation of an update stops it: the operation, the file it is done on,
// which of those operations fails, and the text of the fatal stop.
struct FaultPoint {
  DiskOp op;
  std::string file;
  std::uint64_t nth;  // 0: each one in turn, until no operation is left to fail
  std::string where;
};

inline const std::vector<FaultPoint>& updateFaultPoints() {
  static const std::vector<FaultPoint> points = {
      // The file was looked at before the update, by the run's look: the update's first operation
      // is the create of TEMP.CFG.
      {DiskOp::Create, "TEMP.CFG", 1, "create of TEMP.CFG"},
      {DiskOp::Open, "QUORVEX.CFG", 1, "open of QUORVEX.CFG"},
      {DiskOp::Size, "QUORVEX.CFG", 1, "read of QUORVEX.CFG"},
      {DiskOp::Read, "QUORVEX.CFG", 0, "read of QUORVEX.CFG"},
      {DiskOp::Write, "TEMP.CFG", 0, "write of TEMP.CFG"},
      {DiskOp::Close, "TEMP.CFG", 1, "close of TEMP.CFG"},
      {DiskOp::Close, "QUORVEX.CFG", 1, "close of QUORVEX.CFG"},
      {DiskOp::Rename, "TEMP.CFG", 1, "rename of TEMP.CFG to QUORVEX.CFG"},
  };
  return points;
}

// An error number that no operation of these runs gives by itself.
inline constexpr int kInjectedError = kPathNotFound;

// Fails every file operation of the update in turn, as listed in updateFaultPoints: each run must
// end in the fatal stop of that operation with the injected error, leave QUORVEX.CFG byte-identical
// and leave no file open.
inline void expectEachFileFailureStops(const std::function<bool(Host&)>& update,
                                       const std::vector<std::string>& answers, const Bytes& config) {
  for (const auto& point : updateFaultPoints()) {
    const std::uint64_t first = point.nth == 0 ? 1 : point.nth;
    for (std::uint64_t nth = first;; ++nth) {
      SCOPED_TRACE("fault in " + std::string(diskOpName(point.op)) + " of " + point.file + " #" +
                   std::to_string(nth));
      UpdateRun run(answers);
      run.disk.addFile("QUORVEX.CFG", config);
      run.disk.injectFault({nth, kInjectedError, point.op, point.file, false});
      run.run(update);
      if (!run.disk.faultStruck()) {
        EXPECT_GT(nth, first) << "the operation never happened";
        break;
      }
      ASSERT_TRUE(run.stop.has_value());
      EXPECT_EQ(run.stop->code(), kInjectedError);
      EXPECT_EQ(run.stop->where(), point.where);
      EXPECT_EQ(run.file("QUORVEX.CFG"), config);
      EXPECT_EQ(run.disk.openHandles(), 0u);
      EXPECT_EQ(run.console.text().find(" DONE."), std::string::npos);
      if (point.nth != 0) break;
    }
  }
}

// Fails the 1st, 2nd, ... operation of the whole update, whatever it is, until a run meets no
// fault: each failing run leaves QUORVEX.CFG byte-identical, the run without a fault leaves the
// expected new file.
inline void expectEveryFaultKeepsConfig(const std::function<bool(Host&)>& update,
                                        const std::vector<std::string>& answers, const Bytes& config,
                                        const Bytes& updated) {
  for (std::uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE("fault in operation #" + std::to_string(nth));
    UpdateRun run(answers);
    run.disk.addFile("QUORVEX.CFG", config);
    run.disk.injectFault({nth, kInjectedError, std::nullopt, "", false});
    run.run(update);
    if (!run.disk.faultStruck()) {
      ASSERT_TRUE(run.result.has_value());
      EXPECT_EQ(run.file("QUORVEX.CFG"), updated);
      EXPECT_FALSE(run.disk.hasFile("TEMP.CFG"));
      EXPECT_GT(nth, 10u);
      break;
    }
    EXPECT_EQ(run.file("QUORVEX.CFG"), config);
    EXPECT_EQ(run.disk.openHandles(), 0u);
    // A stop on the way takes its part of TEMP.CFG with it.
    EXPECT_FALSE(run.disk.hasFile("TEMP.CFG"));
    ASSERT_TRUE(run.stop.has_value());
    if (run.stop->code() == kAccessDenied) {
      // The erase test failed: its alert, then the rename that finds the name taken.
      EXPECT_NE(run.console.text().find("File-Alert! Unable to DELETE : QUORVEX.CFG\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(run.stop->code(), kInjectedError);
    }
  }
}

// Crashes the disk at each operation in turn: what survives holds QUORVEX.CFG either as it was or
// as the complete new file, never a partial one and never missing.
inline void expectEveryCrashKeepsConfig(const std::function<bool(Host&)>& update,
                                        const std::vector<std::string>& answers, const Bytes& config,
                                        const Bytes& updated) {
  for (std::uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE("crash at operation #" + std::to_string(nth));
    UpdateRun run(answers);
    run.disk.addFile("QUORVEX.CFG", config);
    run.disk.injectFault({nth, 0, std::nullopt, "", true});
    run.run(update);
    if (!run.disk.faultStruck()) break;
    EXPECT_TRUE(run.crashed);
    const auto durable = run.disk.durableFiles();
    auto kept = durable.find("QUORVEX.CFG");
    ASSERT_NE(kept, durable.end());
    EXPECT_TRUE(kept->second == config || kept->second == updated);
  }
}

}  // namespace quorvex::testsupport
