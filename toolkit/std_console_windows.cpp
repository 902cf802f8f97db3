// The console of a real run on the Windows host: standard output and standard input, each a
// console, a pipe or a file.
//
// On a console the text goes through WriteConsoleW, the game's colour numbers are the console's own
// attribute numbers (set with SetConsoleTextAttribute, over the background that was there), and the
// screen is cleared by filling the window; NO_COLOR (set and not empty) takes the colours away. A line
// is read in the console's own line mode (its editing and echo), a key with ReadConsoleInputW without
// echo. Ctrl-C, Ctrl-Break and the closing of the console window put the console's input mode and
// colour back and end the run with the interrupt status, 130, as Ctrl-C does on POSIX. A pipe or a
// file behaves exactly as on POSIX: UTF-8 bytes, one answer a line, the echo of a line read.
#include "toolkit/std_console.h"

#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "toolkit/console_key_decoder.h"
#include "toolkit/error_numbers.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/interrupted_run.h"
#include "toolkit/program_host.h"
#include "toolkit/windows_text.h"

namespace quorvex {

namespace {

constexpr std::string_view kWriteWhere = "write of console output";
constexpr std::string_view kReadWhere = "read from the console";

// The exit status of a run that Ctrl-C, Ctrl-Break or the closing of its window ended: that of Ctrl-C
// on POSIX (128 plus SIGINT), so that scripts and the README tell one number on both hosts.
constexpr UINT kInterruptStatus = 130;

// The end-of-file character that a console line holds alone when the operator types Ctrl-Z, Enter.
constexpr wchar_t kEndOfInputCharacter = L'\x1a';

// What the control handler needs to put the console back. There is one console per process; these
// are set before the handler is installed and cleared after it is removed.
HANDLE gHandlerInput = INVALID_HANDLE_VALUE;
HANDLE gHandlerOutput = INVALID_HANDLE_VALUE;
std::atomic<bool> gRestoreInputMode{false};
DWORD gSavedInputMode = 0;
std::atomic<bool> gRestoreAttributes{false};
WORD gSavedAttributes = 0;

void putConsoleBack() {
  if (gRestoreInputMode) SetConsoleMode(gHandlerInput, gSavedInputMode);
  if (gRestoreAttributes) SetConsoleTextAttribute(gHandlerOutput, gSavedAttributes);
}

// An interrupt in a console window that closes with the program (a double click) holds the run
// where it stands, shows its line and waits for a key, so that the line is read before the window
// goes. The key is read by the run's own thread where it was reading the console already (a read it
// had begun would take the key from any other reader), else by the handler.
std::atomic<bool> gInterrupted{false};
std::atomic<bool> gInConsoleRead{false};
DWORD gRunThread = 0;

// Stops every other thread of the process but `spared` (0 for none) where it stands, as the end of
// the process would.
void holdOtherThreads(DWORD spared) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  const DWORD process = GetCurrentProcessId(), self = GetCurrentThreadId();
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self || entry.th32ThreadID == spared) continue;
    if (const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID); thread != nullptr) {
      SuspendThread(thread);
      CloseHandle(thread);
    }
  }
  CloseHandle(snapshot);
}

// Reads console input until a key goes down, then ends the process with the interrupt status.
[[noreturn]] void endAtKey(HANDLE input) {
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read)) break;
    if (read != 0 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  TerminateProcess(GetCurrentProcess(), kInterruptStatus);
  ExitProcess(kInterruptStatus);
}

// The run's thread, at each console read it begins or ends: after an interrupt that waits, that read
// is the one that takes the key. `keyPressed` tells whether the read that ended brought a key (or a
// line, which Enter ended).
void endIfInterrupted(HANDLE input, bool keyPressed) {
  if (!gInterrupted.load()) return;
  if (keyPressed) TerminateProcess(GetCurrentProcess(), kInterruptStatus);
  endAtKey(input);
}

// What ConsoleSignalsHeldBack holds: the handler waits until the run's thread is out of it, and keeps
// it, so that the run makes no file the handler would not erase.
CRITICAL_SECTION& heldSection() {
  static CRITICAL_SECTION* const section = [] {
    static CRITICAL_SECTION made;
    InitializeCriticalSection(&made);
    return &made;
  }();
  return *section;
}

// Runs on a thread of its own that the system starts for the event. The run ends there, as it does
// on POSIX at SIGINT: before its commit nothing of the game has changed, and during it the next run
// finishes what it recorded. At the closing of the window the system gives the handler a few
// seconds only, and the window is gone: the run ends at once.
BOOL WINAPI endOnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: {
      // A second event while the first one waits for its key closes the window sooner.
      if (gInterrupted.exchange(true)) TerminateProcess(GetCurrentProcess(), kInterruptStatus);
      const bool waits = event != CTRL_CLOSE_EVENT && consoleWindowClosesAtEnd();
      const bool runThreadReads = gInConsoleRead.load();
      // The run's thread is let finish the file it makes (or names) and its registration, and held there.
      EnterCriticalSection(&heldSection());
      if (waits) holdOtherThreads(runThreadReads ? gRunThread : 0);
      // The run's temporary files go with it, unless its commit has started, and one line tells what
      // the interrupt left.
      interrupted_run::eraseFilesFromHandler();
      if (const std::string_view line = interrupted_run::lineFromHandler(); !line.empty()) {
        DWORD written = 0;
        WriteFile(gHandlerOutput, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      }
      putConsoleBack();
      if (waits) {
        static constexpr std::string_view kWait = "\nPress a key to close this window.";
        DWORD written = 0;
        WriteFile(gHandlerOutput, kWait.data(), static_cast<DWORD>(kWait.size()), &written, nullptr);
        // The run's thread, reading, takes the key and ends the process. Windows breaks off a line
        // read at the interrupt, and the thread reads a key; Wine keeps the line read, which Enter ends.
        if (runThreadReads) Sleep(INFINITE);
        endAtKey(gHandlerInput);
      }
      TerminateProcess(GetCurrentProcess(), kInterruptStatus);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Marks a console read of the run's thread from before it begins to after the check that follows
// it, so that an interrupt meanwhile leaves the key to it.
class ConsoleRead {
 public:
  explicit ConsoleRead(HANDLE input) {
    gInConsoleRead.store(true);
    endIfInterrupted(input, false);
  }
  ~ConsoleRead() { gInConsoleRead.store(false); }
  ConsoleRead(const ConsoleRead&) = delete;
  ConsoleRead& operator=(const ConsoleRead&) = delete;
};

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

ConsoleInputEvent eventOf(const INPUT_RECORD& record) {
  ConsoleInputEvent event;
  if (record.EventType != KEY_EVENT) return event;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  event.isKey = true;
  event.keyDown = key.bKeyDown != 0;
  event.virtualKey = key.wVirtualKeyCode;
  event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
  event.controlKeys = key.dwControlKeyState;
  return event;
}

}  // namespace

struct StdConsole::State {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  bool inputIsConsole = false;
  bool outputIsConsole = false;
  DWORD savedInputMode = 0;
  WORD savedAttributes = 0;
  bool writesColour = false;
  std::string pending;        // output not written yet
  bool outputBroken = false;  // a write failed: the rest of the output is dropped
  bool handlerInstalled = false;

  void setInputMode(DWORD mode) const { SetConsoleMode(input, mode); }
  std::optional<std::string> readConsoleLine();
  std::optional<std::string> readRawLine();
  std::optional<Key> readConsoleKey();
};

std::optional<std::string> StdConsole::State::readConsoleLine() {
  // The console's own line editing and echo do the showing.
  setInputMode(savedInputMode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  struct Restore {
    const State& state;
    ~Restore() { state.setInputMode(state.savedInputMode); }
  } restore{*this};
  std::wstring line;
  bool readAny = false;
  for (;;) {
    wchar_t chunk[512];
    DWORD got = 0;
    ConsoleRead reading(input);
    const BOOL read = ReadConsoleW(input, chunk, static_cast<DWORD>(std::size(chunk)), &got, nullptr);
    // A line that Enter ended is the key an interrupt waits for; one that Ctrl-C broke off is not.
    endIfInterrupted(input, read && got != 0);
    if (!read) {
      if (GetLastError() == ERROR_OPERATION_ABORTED) continue;  // a Ctrl-C that the handler ends
      fatalStop(kReadPastEnd, std::string(kReadWhere));
    }
    if (got == 0) break;  // the console went away
    readAny = true;
    line.append(chunk, got);
    if (line.back() == L'\n') break;
  }
  if (!readAny) return std::nullopt;
  if (!line.empty() && line.back() == L'\n') line.pop_back();
  if (!line.empty() && line.back() == L'\r') line.pop_back();
  // Ctrl-Z alone on a line is the console's end of input.
  if (line.size() == 1 && line[0] == kEndOfInputCharacter) return std::nullopt;
  return narrowText(line);
}

std::optional<std::string> StdConsole::State::readRawLine() {
  // Byte by byte, so that what follows the line stays in the pipe or file for whoever reads next.
  std::string line;
  bool readAny = false;
  for (;;) {
    char byte = 0;
    DWORD got = 0;
    if (!ReadFile(input, &byte, 1, &got, nullptr)) {
      const DWORD error = GetLastError();
      // The writer of a pipe has gone, or nothing is attached: the end of the input.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_INVALID_HANDLE) break;
      fatalStop(kReadPastEnd, std::string(kReadWhere));
    }
    if (got == 0) break;
    readAny = true;
    if (byte == '\n') break;
    line.push_back(byte);
  }
  if (!readAny) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<Key> StdConsole::State::readConsoleKey() {
  // No line mode and no echo; Ctrl-C stays an interrupt, and keys come as key events, not as
  // virtual-terminal sequences.
  DWORD keyMode = (savedInputMode | ENABLE_PROCESSED_INPUT) &
                  ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  setInputMode(keyMode);
  struct Restore {
    const State& state;
    ~Restore() { state.setInputMode(state.savedInputMode); }
  } restore{*this};
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    ConsoleRead reading(input);
    const BOOL read = ReadConsoleInputW(input, &record, 1, &got);
    endIfInterrupted(input, read && got != 0 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown);
    if (!read) fatalStop(kReadPastEnd, std::string(kReadWhere));
    if (got == 0) continue;
    if (auto key = decodeConsoleKey(eventOf(record))) return key;
  }
}

StdConsole::StdConsole(int inputFd, int outputFd) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.input = handleOf(inputFd);
  s.output = handleOf(outputFd);
  s.inputIsConsole = GetConsoleMode(s.input, &s.savedInputMode) != 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  s.outputIsConsole = isConsole(s.output) && GetConsoleScreenBufferInfo(s.output, &info) != 0;
  s.savedAttributes = info.wAttributes;
  const char* noColour = std::getenv("NO_COLOR");
  s.writesColour = s.outputIsConsole && (noColour == nullptr || *noColour == '\0');

  gHandlerInput = s.input;
  gRunThread = GetCurrentThreadId();
  gHandlerOutput = s.output;
  gSavedInputMode = s.savedInputMode;
  gSavedAttributes = s.savedAttributes;
  gRestoreInputMode = s.inputIsConsole;
  gRestoreAttributes = s.writesColour;
  // A process started with Ctrl-C ignored (as with `start /b`) keeps it ignored: the system calls no
  // handler for it then.
  s.handlerInstalled = SetConsoleCtrlHandler(endOnControlEvent, TRUE) != 0;
}

StdConsole::~StdConsole() {
  State& s = *state_;
  try {
    flush();
  } catch (...) {
    // A console that cannot be written to at the end has nothing left to tell.
  }
  if (s.writesColour) SetConsoleTextAttribute(s.output, s.savedAttributes);
  if (s.inputIsConsole) s.setInputMode(s.savedInputMode);
  if (s.handlerInstalled) SetConsoleCtrlHandler(endOnControlEvent, FALSE);
  gRestoreInputMode = false;
  gRestoreAttributes = false;
}

void StdConsole::flush() {
  State& s = *state_;
  if (s.outputBroken) {
    s.pending.clear();
    return;
  }
  if (s.pending.empty()) return;
  const bool wrote = writeText(s.output, s.pending);
  s.pending.clear();
  if (!wrote) {
    s.outputBroken = true;
    fatalStop(kDiskWriteFailed, std::string(kWriteWhere));
  }
}

bool StdConsole::outputLost() const { return state_->outputBroken; }

void StdConsole::doSetColour(Colour colour) {
  State& s = *state_;
  if (!s.writesColour) return;
  // What is written so far keeps the colour it was written in.
  flush();
  const WORD background = s.savedAttributes & (BACKGROUND_BLUE | BACKGROUND_GREEN | BACKGROUND_RED |
                                               BACKGROUND_INTENSITY);
  SetConsoleTextAttribute(s.output, static_cast<WORD>(background | static_cast<WORD>(colour)));
}

void StdConsole::doWrite(std::string_view text) {
  state_->pending.append(text);
  // What the run says is written out at once, as on POSIX: a long conversion follows its open
  // progress line, and a reader that has gone stops the run at that write.
  flush();
}

void StdConsole::doClearScreen() {
  State& s = *state_;
  if (!s.outputIsConsole) return;
  flush();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(s.output, &info)) return;
  // The window is cleared, in the colours of now, and the cursor goes to its top left corner, as a
  // terminal's clearing does.
  const SMALL_RECT window = info.srWindow;
  const DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
  for (SHORT row = window.Top; row <= window.Bottom; ++row) {
    DWORD done = 0;
    const COORD start{window.Left, row};
    FillConsoleOutputCharacterW(s.output, L' ', width, start, &done);
    FillConsoleOutputAttribute(s.output, info.wAttributes, width, start, &done);
  }
  SetConsoleCursorPosition(s.output, COORD{window.Left, window.Top});
}

std::optional<std::string> StdConsole::doReadLine() {
  State& s = *state_;
  flush();
  std::optional<std::string> raw = s.inputIsConsole ? s.readConsoleLine() : s.readRawLine();
  if (!raw) return std::nullopt;
  std::string line = withoutControlCharacters(*raw);
  if (!s.inputIsConsole) {
    // Show the answer as the console would have shown it typed.
    s.pending.append(line);
    s.pending.append("\n");
  }
  return line;
}

bool StdConsole::keyCameAsLine() const { return !state_->inputIsConsole; }

std::optional<Key> StdConsole::doReadKey() {
  State& s = *state_;
  flush();
  if (s.inputIsConsole) return s.readConsoleKey();
  auto line = s.readRawLine();
  if (!line) return std::nullopt;
  return keyFromLine(*line);
}

// A Windows console's control events come on a thread of their own: there is no mask to set, and
// the handler takes the run's held section instead, for good.
ConsoleSignalsHeldBack::ConsoleSignalsHeldBack() { EnterCriticalSection(&heldSection()); }
ConsoleSignalsHeldBack::~ConsoleSignalsHeldBack() { LeaveCriticalSection(&heldSection()); }

}  // namespace quorvex
