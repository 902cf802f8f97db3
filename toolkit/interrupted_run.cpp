#include "toolkit/interrupted_run.h"

#include <array>
#include <atomic>
#include <cstring>

#include "toolkit/host_erase.h"

namespace quorvex::interrupted_run {

namespace {

// A run makes a temporary file for each data file, one for QUORVEX.CFG and one for its commit
// record, and with a backup one for each file it keeps, one for the backup's list and one for its
// record: far fewer than this. A path longer than a slot holds is not remembered (it would be cut).
constexpr std::size_t kSlots = 64;
// The backup's directory and those below it that the run makes.
constexpr std::size_t kDirectorySlots = 8;
constexpr std::size_t kPathBytes = 4096;

struct Slot {
  std::atomic<bool> used{false};
  char path[kPathBytes] = {};
};

std::array<Slot, kSlots> gSlots;
std::array<Slot, kDirectorySlots> gDirectorySlots;

template <std::size_t N>
void rememberIn(std::array<Slot, N>& slots, const std::string& hostPath) {
  if (hostPath.size() >= kPathBytes) return;
  for (Slot& slot : slots) {
    if (slot.used.load(std::memory_order_acquire)) continue;
    std::memcpy(slot.path, hostPath.c_str(), hostPath.size() + 1);
    slot.used.store(true, std::memory_order_release);
    return;
  }
}

template <std::size_t N>
void forgetIn(std::array<Slot, N>& slots, const std::string& hostPath) {
  for (Slot& slot : slots) {
    if (slot.used.load(std::memory_order_acquire) && hostPath == slot.path) {
      slot.used.store(false, std::memory_order_release);
    }
  }
}
std::atomic<bool> gRun{false};
std::atomic<int> gPhase{0};  // 0 before the commit, 1 while it is taken, 2 after it

}  // namespace

void remember(const std::string& hostPath) { rememberIn(gSlots, hostPath); }
void forget(const std::string& hostPath) { forgetIn(gSlots, hostPath); }
void rememberDirectory(const std::string& hostPath) { rememberIn(gDirectorySlots, hostPath); }
void forgetDirectory(const std::string& hostPath) { forgetIn(gDirectorySlots, hostPath); }

void runBegins() { gRun.store(true, std::memory_order_release); }

void commitStarts() { gPhase.store(1, std::memory_order_release); }
void commitEnds() { gPhase.store(2, std::memory_order_release); }
void noCommitRecorded() { gPhase.store(0, std::memory_order_release); }

void eraseFilesFromHandler() {
  const int phase = gPhase.load(std::memory_order_acquire);
  if (phase == 1) return;
  for (Slot& slot : gSlots) {
    if (slot.used.load(std::memory_order_acquire)) eraseFromHandler(slot.path);
  }
  // After the commit the directories it made hold the backup.
  if (phase == 2) return;
  // A directory inside another goes first; a second round takes the one it was inside.
  for (int round = 0; round < 2; ++round) {
    for (Slot& slot : gDirectorySlots) {
      if (slot.used.load(std::memory_order_acquire)) removeDirectoryFromHandler(slot.path);
    }
  }
}

std::string_view lineFromHandler() {
  if (!gRun.load(std::memory_order_acquire)) return "";
  switch (gPhase.load(std::memory_order_acquire)) {
    case 0: return "\nInterrupted: nothing was changed.\n";
    case 1: return "\nInterrupted while the changes were put in place: run the program again to finish them.\n";
    default: return "";
  }
}

}  // namespace quorvex::interrupted_run
