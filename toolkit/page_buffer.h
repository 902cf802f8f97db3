// A buffer for the bytes of a large read or write, its start on a page boundary.
//
// The kernel copies between the page cache and a buffer fastest when both sides are page-aligned. A
// std::vector starts 16 bytes into a page; this buffer starts on one, and can place its bytes at the
// same distance from a page boundary as the file offset they belong at, so that every page of the
// file meets a page of the buffer. Its pages are mapped for it alone and given back when it goes, so
// that the buffers of one file's pass never stay behind in the heap for the next.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <utility>

namespace quorvex {

inline constexpr std::size_t kPageBytes = 4096;

class PageBuffer {
 public:
  PageBuffer() = default;
  // Room for `bytes` bytes at any page offset. Throws std::bad_alloc when the system has no room.
  explicit PageBuffer(std::size_t bytes) : capacity_(bytes + kPageBytes), start_(map(capacity_)) {}
  PageBuffer(PageBuffer&& other) noexcept
      : capacity_(std::exchange(other.capacity_, 0)), start_(std::exchange(other.start_, nullptr)) {}
  PageBuffer& operator=(PageBuffer&& other) noexcept {
    std::swap(capacity_, other.capacity_);
    std::swap(start_, other.start_);
    return *this;
  }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  ~PageBuffer() {
    if (start_ == nullptr) return;
#ifdef _WIN32
    VirtualFree(start_, 0, MEM_RELEASE);
#else
    ::munmap(start_, capacity_);
#endif
  }

  // `bytes` bytes that lie as far from a page boundary as `fileOffset` does.
  std::span<std::uint8_t> at(std::uint64_t fileOffset, std::size_t bytes) {
    return {start_ + fileOffset % kPageBytes, bytes};
  }

 private:
  static std::uint8_t* map(std::size_t bytes) {
#ifdef _WIN32
    void* pages = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (pages == nullptr) throw std::bad_alloc();
#else
    void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
#endif
    return static_cast<std::uint8_t*>(pages);
  }

  std::size_t capacity_ = 0;
  std::uint8_t* start_ = nullptr;
};

}  // namespace quorvex
