/*
 * Carries an error number up from deep code as an exception, to one catch that reports it and
 * returns the number; other exception types pass through.
 */
#include "toolkit/fatal_stop.h"

#include "toolkit/console.h"
#include "toolkit/error_numbers.h"
#include "toolkit/standard_streams.h"

namespace quorvex {

// The base is built before where_ takes the string, so the message still reads it whole; 160
// becomes 101 in text and code alike.
FatalStop::FatalStop(int code, std::string where)
    : std::runtime_error("Runtime error " + std::to_string(shownError(code)) + " at " + where + "."),
      code_(shownError(code)),
      where_(std::move(where)) {}

void fatalStop(int code, std::string where) { throw FatalStop(code, std::move(where)); }

void stopOnFileFailure(int error, std::string_view operation, std::string_view file) {
  if (error != 0) fatalStop(error, std::string(operation) + " of " + std::string(file));
}

int runWithFatalStop(Console& console, const std::function<int()>& body, int errorFd) {
  try {
    return body();
  } catch (const FatalStop& stop) {
    const std::string line = std::string(stop.what()) + "\n";
    bool shown = false;
    try {
      console.endOpenLine();
      console.write(line);
      // Output lost earlier, without a throw here, also leaves this false.
      shown = !console.outputLost();
    } catch (const FatalStop&) {
      // The console's output failed at this very line.
    }
    if (!shown) writeStandardStream(errorFd, line);
    return stop.code();
  }
}

}  // namespace quorvex
