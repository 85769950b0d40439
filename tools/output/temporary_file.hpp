// The temporary file a result is written to beside the file it replaces.
// It never outlives the tool: it is removed when the tool fails, and also
// when SIGINT, SIGTERM or SIGHUP stop it before the file is renamed into place.
#pragma once

#include <string>

namespace kx::tool {

class TemporaryFile {
 public:
  // Throws a Failure naming the folder when it cannot take the file.
  explicit TemporaryFile(const std::string &target);
  ~TemporaryFile();  // removes the file unless it replaced the target
  TemporaryFile(const TemporaryFile &) = delete;
  TemporaryFile &operator=(const TemporaryFile &) = delete;

  int fd() const { return fd_; }
  // Flushes the file to disk, gives it the target's mode and renames it over
  // the target. Throws a Failure when any step fails.
  void replaceTarget();

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace kx::tool
