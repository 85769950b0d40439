// What an output path names once its symlinks are followed: a file that is
// replaced whole (or made), or a device, FIFO or socket, which is written
// directly because replacing it would turn it into a plain file.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace kx::tool {

struct OutputTarget {
  enum class Kind { Replace, Direct } kind;
  std::string path;                     // the final target: a symlink's target, never the link
  std::optional<struct stat> existing;  // a file that is there to be replaced
};

// Throws a Failure for a folder or a loop of symlinks.
OutputTarget resolveOutputTarget(const std::string &path);

// What kind of file the status describes, in words ("a FIFO").
const char *kindOfFile(mode_t mode);

}  // namespace kx::tool
