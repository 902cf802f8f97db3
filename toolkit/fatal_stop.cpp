#include "toolkit/fatal_stop.h"

#include "toolkit/console.h"

namespace quorvex {

FatalStop::FatalStop(int code, std::string where)
    : std::runtime_error("Runtime error " + std::to_string(code) + " at " + where + "."),
      code_(code),
      where_(std::move(where)) {}

void fatalStop(int code, std::string where) { throw FatalStop(code, std::move(where)); }

void stopOnFileFailure(int error, std::string_view operation, std::string_view file) {
  if (error != 0) fatalStop(error, std::string(operation) + " of " + std::string(file));
}

int runWithFatalStop(Console& console, const std::function<int()>& body) {
  try {
    return body();
  } catch (const FatalStop& stop) {
    try {
      console.endOpenLine();
      console.write(std::string(stop.what()) + "\n");
    } catch (const FatalStop&) {
      // The console itself failed: the exit status is all that can still tell.
    }
    return stop.code();
  }
}

}  // namespace quorvex
