// The file a result is written to before it takes the place of its target.
// It lives in the target's folder. Where the file system allows it has no
// name at all until it is linked just before the rename, so only that
// moment shows one; a named file is removed when the tool fails and on
// every stop signal. Made only once the input has been read.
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
  // Flushes the file and its folder to disk and renames it over the
  // target; the caller has given it what it must keep of the target.
  // Throws a Failure when any step fails.
  void replaceTarget();

 private:
  void linkName();

  std::string target_;
  std::string folder_;
  std::string path_;  // its name, once it has one
  int fd_ = -1;
};

// A file made with mkostemp from "FOLDER/.NAME.<infix>XXXXXX" beside target,
// and its name. Throws a Failure naming the folder when it cannot be made.
int makeFileBeside(const std::string &target, const std::string &infix, std::string &path);

// Flushes a folder's entries to disk.
void syncFolder(const std::string &folder, const std::string &target);

// The folder of a path ("." for a bare name).
std::string folderOf(const std::string &path);

}  // namespace kx::tool
