// run-floor: the least disk work that a whole run of a program must do over a game directory, in plain
// POSIX calls and none of the programs' own code: read every data file of the program once, write each
// new file at its new size beside it and make it durable, write TEMP.CFG the size the configuration
// update makes it and the game's stamp, then a minimal journaled commit (the record written, made
// durable and renamed into place, the stale files deleted, every rename, one fsync of each directory,
// the record removed). Nothing is converted: the new
// files hold bytes of the tool's own. tools/benchmark.sh times the whole run beside it.
//
//   run-floor [--form a|b] [--program converter|upgrader] DIR
//
// Form a writes through the cache in 128 KiB calls, with the writeback of each 2 MiB started from a
// thread of its own and the read input dropped from the cache behind. Form b writes past the cache
// (O_DIRECT) into a file allocated to its size, 4 MiB a write, eight writes in flight; the last part
// block goes through the cache. The record sizes are the only thing it takes from the programs' plans.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "converter/converter_plan.h"
#include "upgrader/upgrader_plan.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "run-floor: " << what << ": " << std::strerror(errno) << "\n";
  std::exit(1);
}

std::string hostName(const std::string& directory, std::string_view dosName) {
  std::string path = directory + "/";
  for (char c : dosName) path += c == '\\' ? '/' : c;
  return path;
}

void syncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0 || ::fsync(fd) != 0) fail("fsync of " + path);
  ::close(fd);
}

constexpr std::size_t kReadBytes = 4u << 20;
constexpr std::size_t kCachedWrite = 128u << 10;
constexpr std::size_t kWritebackRun = 2u << 20;
constexpr std::size_t kDirectWrite = 4u << 20;
constexpr int kInFlight = 8;

// A buffer aligned for direct I/O, of bytes of its own (not the zero page an untouched one maps).
struct Aligned {
  explicit Aligned(std::size_t bytes) : size(bytes) {
    if (::posix_memalign(reinterpret_cast<void**>(&data), 4096, bytes) != 0) fail("memory");
    std::memset(data, 0x5A, bytes);
  }
  ~Aligned() { std::free(data); }
  std::uint8_t* data = nullptr;
  std::size_t size;
};

// Reads the file once, in large requests, the cache dropped behind; gives its size.
std::uint64_t readOnce(const std::string& path, Aligned& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) fail("open of " + path);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data, buffer.size);
    if (got < 0) fail("read of " + path);
    if (got == 0) break;
    ::posix_fadvise(fd, static_cast<off_t>(total), got, POSIX_FADV_DONTNEED);
    total += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  return total;
}

// Form a: 128 KiB writes through the cache; a thread starts the writeback of each 2 MiB written.
void writeCached(const std::string& path, std::uint64_t bytes, const Aligned& buffer) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) fail("create of " + path);
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::uint64_t> runs;
  bool done = false;
  std::thread writeback([&] {
    std::unique_lock lock(mutex);
    for (;;) {
      ready.wait(lock, [&] { return done || !runs.empty(); });
      if (runs.empty()) return;
      const std::uint64_t at = runs.front();
      runs.pop_front();
      lock.unlock();
      ::sync_file_range(fd, static_cast<off_t>(at), kWritebackRun, SYNC_FILE_RANGE_WRITE);
      lock.lock();
    }
  });
  std::uint64_t written = 0;
  while (written < bytes) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(kCachedWrite, bytes - written));
    if (::write(fd, buffer.data, part) != static_cast<ssize_t>(part)) fail("write of " + path);
    written += part;
    if (written % kWritebackRun == 0) {
      std::lock_guard lock(mutex);
      runs.push_back(written - kWritebackRun);
      ready.notify_one();
    }
  }
  {
    std::lock_guard lock(mutex);
    done = true;
    ready.notify_one();
  }
  writeback.join();
  if (::fsync(fd) != 0) fail("fsync of " + path);
  ::close(fd);
}

// Form b: the file allocated to its size, then whole 4 MiB blocks past the cache from eight threads,
// each taking the next block, and the last part block through the cache.
void writeDirect(const std::string& path, std::uint64_t bytes, const Aligned& buffer) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_DIRECT, 0600);
  if (fd < 0) fail("create of " + path);
  if (bytes > 0 && ::posix_fallocate(fd, 0, static_cast<off_t>(bytes)) != 0) fail("fallocate of " + path);
  const std::uint64_t whole = bytes / 4096 * 4096;
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> writers;
  for (int k = 0; k < kInFlight; ++k) {
    writers.emplace_back([&] {
      for (;;) {
        const std::uint64_t at = next.fetch_add(kDirectWrite);
        if (at >= whole) return;
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(kDirectWrite, whole - at));
        if (::pwrite(fd, buffer.data, part, static_cast<off_t>(at)) != static_cast<ssize_t>(part)) {
          fail("write of " + path);
        }
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  if (bytes > whole) {
    const int cached = ::open(path.c_str(), O_WRONLY);
    if (cached < 0) fail("open of " + path);
    const std::size_t part = static_cast<std::size_t>(bytes - whole);
    if (::pwrite(cached, buffer.data, part, static_cast<off_t>(whole)) != static_cast<ssize_t>(part)) {
      fail("write of " + path);
    }
    if (::fsync(cached) != 0) fail("fsync of " + path);
    ::close(cached);
  }
  if (::fsync(fd) != 0) fail("fsync of " + path);
  ::close(fd);
}

void writeSmall(const std::string& path, std::uint64_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) fail("create of " + path);
  const std::string text(static_cast<std::size_t>(bytes), 'x');
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(fd) != 0) {
    fail("write of " + path);
  }
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvex;
  bool direct = false;
  const ProgramPlan* plan = &converterPlan();
  std::string directory;
  for (int k = 1; k < argc; ++k) {
    const std::string word = argv[k];
    if (word == "--form" && k + 1 < argc) {
      direct = std::string(argv[++k]) == "b";
    } else if (word == "--program" && k + 1 < argc) {
      plan = std::string(argv[++k]) == "upgrader" ? &upgraderPlan() : &converterPlan();
    } else if (!word.starts_with("-") && directory.empty()) {
      directory = word;
    } else {
      std::cerr << "usage: run-floor [--form a|b] [--program converter|upgrader] DIR\n";
      return 2;
    }
  }
  if (directory.empty()) {
    std::cerr << "usage: run-floor [--form a|b] [--program converter|upgrader] DIR\n";
    return 2;
  }
  Aligned buffer(std::max(kReadBytes, kDirectWrite));
  std::vector<std::pair<std::string, std::string>> renames;
  for (const DataFileRow& row : plan->dataFiles) {
    const std::string data = hostName(directory, row.names.data);
    const std::string temporary = hostName(directory, row.names.temporary);
    struct stat info {};
    if (::stat(data.c_str(), &info) != 0) continue;
    const std::uint64_t size = readOnce(data, buffer);
    const std::uint64_t bytes = size / row.layouts.oldSize * row.layouts.newSize;
    ::unlink(temporary.c_str());
    direct ? writeDirect(temporary, bytes, buffer) : writeCached(temporary, bytes, buffer);
    renames.emplace_back(temporary, data);
  }
  // The configuration: read once, written with its new lines.
  const std::string config = directory + "/QUORVEX.CFG";
  struct stat info {};
  if (::stat(config.c_str(), &info) == 0) {
    const std::uint64_t size = readOnce(config, buffer);
    const std::string temporary = directory + "/TEMP.CFG";
    ::unlink(temporary.c_str());
    writeSmall(temporary, size + static_cast<std::uint64_t>(linesAdded(plan->options)) * 42);
    renames.emplace_back(temporary, config);
  }
  // The game's stamp.
  const std::string stamp = directory + "/TEMP.VER";
  ::unlink(stamp.c_str());
  writeSmall(stamp, 400);
  renames.emplace_back(stamp, directory + "/QUORVEX.VER");
  // The commit: its record made durable and put in place, every rename, each directory once, the
  // record gone.
  const std::string record = directory + "/QXCOMMIT.JNL";
  const std::string recordTemporary = directory + "/QXCOMMIT.TMP";
  ::unlink(recordTemporary.c_str());
  writeSmall(recordTemporary, 64 * (renames.size() + 2));
  if (::rename(recordTemporary.c_str(), record.c_str()) != 0) fail("rename of " + recordTemporary);
  syncDirectory(directory);
  for (std::string_view stale : plan->staleFiles) ::unlink(hostName(directory, stale).c_str());
  for (const auto& [from, to] : renames) {
    if (::rename(from.c_str(), to.c_str()) != 0) fail("rename of " + from);
  }
  syncDirectory(directory + "/DATA");
  if (!plan->staleFiles.empty()) syncDirectory(directory + "/NODE");
  if (::unlink(record.c_str()) != 0) fail("unlink of " + record);
  syncDirectory(directory);
  return 0;
}
