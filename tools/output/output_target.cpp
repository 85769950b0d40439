#include "output/output_target.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/failure.hpp"

namespace kx::tool {

namespace {

// As the kernel allows when it follows links itself.
constexpr int kMostLinks = 40;

}  // namespace

OutputTarget resolveOutputTarget(const std::string &path) {
  namespace fs = std::filesystem;
  // What the path leads to, as the kernel follows it: this also reads the
  // links of /proc, such as /dev/stdout, whose targets are not paths.
  struct stat followed;
  if (::stat(path.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) &&
      !S_ISDIR(followed.st_mode)) {
    return {OutputTarget::Kind::Direct, path, followed};
  }
  fs::path current(path);
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat status;
    if (::lstat(current.c_str(), &status) != 0) {
      // Nothing there yet (or nothing that can be seen): a new file, whose
      // folder answers for itself when the temporary file is made.
      return {OutputTarget::Kind::Replace, current.string(), std::nullopt};
    }
    if (S_ISREG(status.st_mode)) return {OutputTarget::Kind::Replace, current.string(), status};
    if (S_ISDIR(status.st_mode)) documentError("cannot write " + path + ": Is a directory");
    if (!S_ISLNK(status.st_mode)) return {OutputTarget::Kind::Direct, current.string(), status};
    std::error_code error;
    const fs::path target = fs::read_symlink(current, error);
    if (error) documentError("cannot write " + path + ": " + error.message());
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  documentError("cannot write " + path + ": " + std::strerror(ELOOP));
}

const char *kindOfFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "not a regular file";
}

}  // namespace kx::tool
