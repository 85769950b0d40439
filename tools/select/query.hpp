// The expression a command line gives, read with its bindings: the
// prefixes of -N, the variables of --var and `_` for the default namespace
// of the document's root element.
#pragma once

#include <optional>
#include <string>

#include "cli/command_line.hpp"
#include "xpath/expression.hpp"

namespace kx::tool {

// The expression as the command works on it: `get FILE NAME ATTR` keeps
// its old meaning, the attribute ATTR of the elements NAME anywhere.
std::string expressionText(const Request &request);

// A malformed expression is a usage error that names the character where
// it breaks. Without the document's default namespace, `_` is bound to a
// stand-in so the expression can be checked before the document is read.
xpath::Expression readExpression(const Request &request,
                                 const std::optional<std::string> &rootDefault);

// Checks the expression of a command that takes one, before anything is read.
void checkExpression(const Request &request);

}  // namespace kx::tool
