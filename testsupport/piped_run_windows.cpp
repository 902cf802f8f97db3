#include "testsupport/piped_run_windows.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "toolkit/windows_text.h"

namespace quorvex::testsupport {

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + " failed: " + win32Message(GetLastError()));
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it holds a space, a
// tab or a quote, with the backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    result.push_back(c);
  }
  result.append(2 * backslashes, L'\\');
  return result + L"\"";
}

// The environment block of the child: the inherited one with the options' changes, or theirs alone.
std::wstring environmentBlock(const ProcessOptions& options) {
  // Windows compares names without regard to case.
  auto key = [](std::wstring_view entry) {
    std::wstring name(entry.substr(0, entry.find(L'=', 1)));
    for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
    return name;
  };
  std::map<std::wstring, std::wstring> entries;
  if (options.inheritEnvironment) {
    wchar_t* inherited = GetEnvironmentStringsW();
    for (const wchar_t* e = inherited; e != nullptr && *e != L'\0'; e += wcslen(e) + 1) entries[key(e)] = e;
    FreeEnvironmentStringsW(inherited);
  }
  for (const std::string& own : options.environment) {
    const std::wstring entry = wideText(own);
    if (entry.find(L'=') == std::wstring::npos) {
      entries.erase(key(entry));
    } else {
      entries[key(entry)] = entry;
    }
  }
  std::wstring block;
  for (const auto& [name, entry] : entries) block += entry + L'\0';
  block += L'\0';
  return block;
}

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

// A pipe of which the child inherits one end, the read end when `childReads`, else the write end;
// the parent keeps the other, which the child does not inherit.
Pipe makePipe(bool childReads) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Pipe pipe;
  if (!CreatePipe(&pipe.read, &pipe.write, &inheritable, 0)) fail("CreatePipe");
  SetHandleInformation(childReads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

void closeHandle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  switch (status.kind) {
    case ExitStatus::Kind::Exited:
      return out << "exited with " << status.value;
    case ExitStatus::Kind::TimedOut:
      return out << "timed out";
  }
  return out;
}

struct ChildRun::State {
  PROCESS_INFORMATION process{};
  HANDLE input = nullptr;
  HANDLE outputRead = nullptr;
  HANDLE errorsRead = nullptr;
  std::thread outputReader;
  std::thread errorsReader;
  mutable std::mutex lock;
  std::string output;
  std::string errors;
  bool ended = false;
  ExitStatus status;

  void collect(HANDLE from, std::string State::*into) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      std::lock_guard<std::mutex> guard(lock);
      (this->*into).append(buffer, got);
    }
  }

  void joinReaders() {
    if (outputReader.joinable()) outputReader.join();
    if (errorsReader.joinable()) errorsReader.join();
  }
};

ChildRun::ChildRun(const std::string& program, const std::vector<std::string>& args, const ProcessOptions& options)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  Pipe input = makePipe(true);
  Pipe output = makePipe(false);
  Pipe errors = makePipe(false);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.read;
  startup.hStdOutput = output.write;
  startup.hStdError = errors.write;
  std::wstring commandLine = quoted(wideText(program));
  for (const std::string& arg : args) commandLine += L" " + quoted(wideText(arg));
  std::wstring environment = environmentBlock(options);
  const std::wstring directory = wideText(options.workingDirectory);
  // No console of its own: the child's standard streams are the pipes and nothing else.
  const BOOL started = CreateProcessW(wideText(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                                      directory.empty() ? nullptr : directory.c_str(), &startup, &s.process);
  const DWORD error = GetLastError();
  // The child has its own copies of its ends now; the parent keeps only its own.
  closeHandle(input.read);
  closeHandle(output.write);
  closeHandle(errors.write);
  s.input = input.write;
  s.outputRead = output.read;
  s.errorsRead = errors.read;
  if (!started) {
    closeHandle(s.input);
    closeHandle(s.outputRead);
    closeHandle(s.errorsRead);
    SetLastError(error);
    fail("start of " + program + (directory.empty() ? "" : " in " + options.workingDirectory));
  }
  s.outputReader = std::thread([&s] { s.collect(s.outputRead, &State::output); });
  s.errorsReader = std::thread([&s] { s.collect(s.errorsRead, &State::errors); });
}

ChildRun::~ChildRun() {
  State& s = *state_;
  if (!s.ended) {
    TerminateProcess(s.process.hProcess, 1);
    WaitForSingleObject(s.process.hProcess, INFINITE);
  }
  closeHandle(s.input);
  s.joinReaders();
  closeHandle(s.outputRead);
  closeHandle(s.errorsRead);
  closeHandle(s.process.hThread);
  closeHandle(s.process.hProcess);
}

bool ChildRun::send(std::string_view bytes) {
  State& s = *state_;
  while (!bytes.empty()) {
    DWORD wrote = 0;
    if (s.input == nullptr || !WriteFile(s.input, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr)) {
      return false;
    }
    bytes.remove_prefix(wrote);
  }
  return true;
}

void ChildRun::closeInput() { closeHandle(state_->input); }

bool ChildRun::running() const { return WaitForSingleObject(state_->process.hProcess, 0) == WAIT_TIMEOUT; }

void ChildRun::terminate(unsigned code) { TerminateProcess(state_->process.hProcess, code); }

ExitStatus ChildRun::wait(std::chrono::milliseconds timeout) {
  State& s = *state_;
  if (s.ended) return s.status;
  if (WaitForSingleObject(s.process.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    TerminateProcess(s.process.hProcess, 1);
    WaitForSingleObject(s.process.hProcess, INFINITE);
    s.status = ExitStatus::timedOut();
  } else {
    DWORD code = 0;
    GetExitCodeProcess(s.process.hProcess, &code);
    s.status = ExitStatus::exited(static_cast<int>(code));
  }
  s.ended = true;
  // The output pipes end once the child, the only holder of their write ends, has ended.
  s.joinReaders();
  return s.status;
}

std::string ChildRun::output() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->output;
}

std::string ChildRun::errors() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->errors;
}

PipedRun runPiped(const std::string& program, const std::vector<std::string>& args, std::string_view input,
                  const ProcessOptions& options, std::chrono::milliseconds timeout) {
  ChildRun child(program, args, options);
  // The input goes on a thread of its own, so that a child that stops reading cannot hold the test.
  std::thread writer([&] {
    child.send(input);
    if (!options.keepInputOpen) child.closeInput();
  });
  PipedRun run;
  run.status = child.wait(timeout);
  writer.join();
  run.output = child.output();
  run.errors = child.errors();
  return run;
}

std::string unixLineEnds(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result.push_back(text[i]);
  }
  return result;
}

}  // namespace quorvex::testsupport
