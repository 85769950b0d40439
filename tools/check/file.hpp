// The checker run on a file as it stands: its encoding told by its
// byte-order mark, the zeros around its first '<' or its declaration, its
// characters decoded (UTF-8 and US-ASCII read in place, ISO-8859-1 widened,
// every other encoding through iconv), and each fault placed by line and
// column in the file's own characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check/checker.hpp"

namespace kx::tool::xmlcheck {

// The first fault of the file (standard input for "-"), as
// "NAME:LINE:COL: message (rule)"; nothing when the file is well-formed, and
// then shape, if given, tells what a whole-document write cares about.
// Throws a Failure when the file cannot be read.
std::optional<std::string> checkFile(const std::string &file, const std::string &name,
                                     Shape *shape = nullptr);

}  // namespace kx::tool::xmlcheck
