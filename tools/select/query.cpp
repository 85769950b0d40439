/*
 * Builds the expression text from the request and parses it with the namespaces and variables
 * bound. Checks made before the document is read pass no root namespaces, and readExpression
 * parses again once they are known.
 */
#include "select/query.hpp"

#include "host/failure.hpp"

namespace kx::tool {

std::string expressionText(const Request &request) {
  const std::string &given = request.operands[0];
  // With operands item and id this gives //item/@id; /list/item keeps its own start and gives
  // /list/item/@id.
  if (request.command != Command::Get || request.operands.size() != 2) return given;
  return (given.starts_with('/') ? "" : "//") + given + "/@" + request.operands[1];
}

namespace {

xpath::Expression read(const Request &request, const RootNamespaces &root) {
  xpath::Bindings bindings;
  for (const auto &[prefix, uri] : root) bindings.namespaces[prefix.empty() ? "_" : prefix] = uri;
  // Runs after the root's namespaces so that a prefix given in the request overwrites the same
  // prefix from the document.
  for (const auto &[prefix, uri] : request.namespaces) bindings.namespaces[prefix] = uri;
  for (const auto &[name, value] : request.variables)
    bindings.variables[name] = xpath::Value(value);
  return xpath::Expression(expressionText(request), bindings);
}

[[noreturn]] void malformed(const Request &request, const xpath::Error &error) {
  usageError("malformed expression '" + expressionText(request) + "' at character " +
             std::to_string(error.column()) + ": " + error.what());
}

}  // namespace

xpath::Expression readExpression(const Request &request, const RootNamespaces &root) {
  try {
    return read(request, root);
  } catch (const xpath::Error &error) {
    malformed(request, error);
  }
}

std::optional<std::string> earlyAttributeName(const Request &request) {
  try {
    // Without the root's bindings a prefix may still be unbound; that error, like any other, gives
    // none here.
    const auto split = read(request, {}).splitAttribute();
    return split ? std::optional<std::string>(split->second) : std::nullopt;
  } catch (const xpath::Error &) {
    return std::nullopt;
  }
}

void checkExpression(const Request &request) {
  try {
    read(request, {});
  } catch (const xpath::UnboundPrefix &) {
    // Read again once the document's root has said which prefixes it binds.
  } catch (const xpath::Error &error) {
    malformed(request, error);
  }
}

}  // namespace kx::tool
