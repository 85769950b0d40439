#include "select/query.hpp"

#include "host/failure.hpp"

namespace kx::tool {

std::string expressionText(const Request &request) {
  const std::string &given = request.operands[0];
  if (request.command != Command::Get || request.operands.size() != 2) return given;
  return (given.starts_with('/') ? "" : "//") + given + "/@" + request.operands[1];
}

xpath::Expression readExpression(const Request &request,
                                 const std::optional<std::string> &rootDefault) {
  xpath::Bindings bindings;
  for (const auto &[prefix, uri] : request.namespaces) bindings.namespaces[prefix] = uri;
  if (rootDefault && !bindings.namespaces.count("_")) bindings.namespaces["_"] = *rootDefault;
  for (const auto &[name, value] : request.variables) bindings.variables[name] = xpath::Value(value);
  const std::string text = expressionText(request);
  try {
    return xpath::Expression(text, bindings);
  } catch (const xpath::Error &error) {
    usageError("malformed expression '" + text + "' at character " +
               std::to_string(error.column()) + ": " + error.what());
  }
}

void checkExpression(const Request &request) {
  // Any namespace will do for `_` until the document says which it is.
  readExpression(request, std::string("urn:x-kestxml:root-default"));
}

}  // namespace kx::tool
