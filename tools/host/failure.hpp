// How the tool gives up: a message for standard error and the exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace kx::tool {

enum ExitStatus : int {
  kSuccess = 0,
  kDocumentError = 1,  // the input, the library or the output failed
  kUsageError = 2,     // the command line is wrong
};

struct Failure : std::runtime_error {
  Failure(ExitStatus status, const std::string &message)
      : std::runtime_error(message), status(status) {}
  ExitStatus status;
};

[[noreturn]] inline void usageError(const std::string &message) {
  throw Failure(kUsageError, message);
}
[[noreturn]] inline void documentError(const std::string &message) {
  throw Failure(kDocumentError, message);
}

}  // namespace kx::tool
