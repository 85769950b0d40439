// The expression a command line gives, read with its bindings: the
// prefixes of -N, the variables of --var and `_` for the default namespace
// of the document's root element.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.hpp"
#include "xpath/expression.hpp"

namespace kx::tool {

// The expression as the command works on it: `get FILE NAME ATTR` keeps
// its old meaning, the attribute ATTR of the elements NAME anywhere.
std::string expressionText(const Request &request);

// The namespaces the root element declares, by prefix: each is bound in
// expressions under its own prefix, the default one under `_`, unless -N
// binds that prefix.
using RootNamespaces = std::vector<std::pair<std::string, std::string>>;

// A malformed expression is a usage error that names the character where
// it breaks.
xpath::Expression readExpression(const Request &request, const RootNamespaces &root);

// Checks the expression of a command that takes one before anything is
// read: all but the prefixes, which the document may yet bind.
void checkExpression(const Request &request);

// For set: the attribute an expression ending in @NAME names, as far as it
// can be told before the document is read.
std::optional<std::string> earlyAttributeName(const Request &request);

}  // namespace kx::tool
