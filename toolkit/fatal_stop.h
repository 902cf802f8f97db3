// The fatal stop: the program ends at once with an error number, after telling where it stopped.
//
// It is thrown, never exited from deep code, so that destructors run and the terminal is restored;
// runWithFatalStop turns it into the line "Runtime error N at WHERE." and the exit status N.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvex {

class Console;

class FatalStop : public std::runtime_error {
 public:
  FatalStop(int code, std::string where);
  int code() const { return code_; }
  const std::string& where() const { return where_; }

 private:
  int code_;
  std::string where_;
};

[[noreturn]] void fatalStop(int code, std::string where);

// A fatal stop "<operation> of <file>" when `error` is not 0.
void stopOnFileFailure(int error, std::string_view operation, std::string_view file);

// Runs `body`; a FatalStop becomes its line on the console and its number as the result. A line that
// the console's output does not take (it failed, then or before) is written to `errorFd` instead
// (as writeStandardStream takes it), standard error by default.
int runWithFatalStop(Console& console, const std::function<int()>& body, int errorFd = 2);

}  // namespace quorvex
