// One run at a time on the Windows host: a named mutex for the game directory, owned by the run.
//
// The name is made from the directory's identity (its volume's serial number and its file index), so
// that every path to the same directory (relative or absolute, in any letter case, through another
// drive letter) names the same mutex; where a file system gives no index, from its full path in
// capitals. The mutex lives in the Global namespace, so that runs in other sessions of the same
// machine see it too. The system releases it when the process ends, however it ends (a mutex whose
// owner died is abandoned, and the next run takes it), and no file is left behind.
#include "toolkit/run_lock.h"

#include <windows.h>

#include <cwchar>
#include <string>

#include "toolkit/windows_text.h"

namespace quorvex {

namespace {

std::wstring hex(std::uint64_t value) {
  wchar_t text[17];
  std::swprintf(text, 17, L"%016llx", static_cast<unsigned long long>(value));
  return text;
}

// FNV-1a over the path's UTF-16 units, for a name that must fit a mutex's.
std::uint64_t pathHash(const std::wstring& path) {
  std::uint64_t hash = 1469598103934665603ull;
  for (wchar_t unit : path) {
    hash ^= static_cast<std::uint16_t>(unit);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The mutex name of a directory, or empty when the directory does not open.
std::wstring lockName(const std::string& directory) {
  const HANDLE handle = CreateFileW(wideText(directory).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return L"";
  std::wstring name = L"Global\\quorvex-maintenance-run-";
  BY_HANDLE_FILE_INFORMATION info{};
  const bool identified = GetFileInformationByHandle(handle, &info) != 0 &&
                          (info.nFileIndexHigh != 0 || info.nFileIndexLow != 0) &&
                          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (identified) {
    name += hex(info.dwVolumeSerialNumber) + L"-" +
            hex((std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
  } else {
    std::wstring path(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0 || length >= path.size()) {
      CloseHandle(handle);
      return L"";
    }
    path.resize(length);
    CharUpperBuffW(path.data(), length);
    name += L"path-" + hex(pathHash(path));
  }
  CloseHandle(handle);
  return name;
}

}  // namespace

RunLock::RunLock(const std::string& directory) {
  const std::wstring name = lockName(directory);
  if (name.empty()) return;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) {
    // Another user's run made it, and this one may not open it.
    if (GetLastError() == ERROR_ACCESS_DENIED) state_ = RunLockState::HeldElsewhere;
    return;
  }
  switch (WaitForSingleObject(mutex, 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // its last owner ended without a word: the lock is free
      mutex_ = mutex;
      state_ = RunLockState::Held;
      return;
    case WAIT_TIMEOUT:
      state_ = RunLockState::HeldElsewhere;
      break;
    default:
      break;
  }
  CloseHandle(mutex);
}

RunLock::~RunLock() {
  if (mutex_ == nullptr) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

}  // namespace quorvex
