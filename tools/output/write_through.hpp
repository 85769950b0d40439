// A file with several hard links keeps them all: the new text, complete in
// its temporary file, is written into the file's own inode. Until that is
// done a copy of the old text lies beside the file; a write cut short by a
// failure puts the old text back, or else names the copy, and one cut short
// by a stop signal names the copy.
#pragma once

#include <string>

namespace kx::tool {

// Writes what the file open at from holds (from its start) into target's
// inode. force opens a file whose mode denies writing to its owner.
// Throws a Failure when the write fails.
void writeThrough(int from, const std::string &target, bool force);

}  // namespace kx::tool
