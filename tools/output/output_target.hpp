// What an output path names once its symlinks are followed: a file that is
// replaced whole (or made), or a device, FIFO or socket, which is written
// directly because replacing it would turn it into a plain file.
#pragma once

#include <string>

namespace kx::tool {

struct OutputTarget {
  enum class Kind { Replace, Direct } kind;
  std::string path;  // the final target: a symlink's target, never the link
};

// Throws a Failure for a folder or a loop of symlinks.
OutputTarget resolveOutputTarget(const std::string &path);

}  // namespace kx::tool
