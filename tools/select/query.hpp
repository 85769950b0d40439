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

// Names with their strings, in the order given: -N's prefixes, --var's
// variables, and the namespaces the root element declares (each bound
// under its own prefix, the default one under `_`, unless -N binds that
// prefix).
using NamedStrings = std::vector<std::pair<std::string, std::string>>;
using RootNamespaces = NamedStrings;

// What an expression is read with beside its text.
struct ExpressionBindings {
  NamedStrings namespaces, variables;
};

inline ExpressionBindings bindingsOf(const Request &request) {
  return {request.namespaces, request.variables};
}

// A malformed expression is a usage error that names the character where
// it breaks.
xpath::Expression readExpression(const std::string &text, const ExpressionBindings &bindings,
                                 const RootNamespaces &root);
inline xpath::Expression readExpression(const Request &request, const RootNamespaces &root) {
  return readExpression(expressionText(request), bindingsOf(request), root);
}

// Checks an expression before anything is read: all but the prefixes,
// which the document may yet bind.
void checkExpression(const std::string &text, const ExpressionBindings &bindings);

// For set: the attribute an expression ending in @NAME names, as far as it
// can be told before the document is read.
std::optional<std::string> earlyAttributeName(const std::string &text,
                                              const ExpressionBindings &bindings);

}  // namespace kx::tool
