#include "select/query.hpp"

#include "host/failure.hpp"

namespace kx::tool {

std::string expressionText(const Request &request) {
  const std::string &given = request.operands[0];
  if (request.command != Command::Get || request.operands.size() != 2) return given;
  return (given.starts_with('/') ? "" : "//") + given + "/@" + request.operands[1];
}

namespace {

xpath::Expression read(const std::string &text, const ExpressionBindings &given,
                       const RootNamespaces &root) {
  xpath::Bindings bindings;
  for (const auto &[prefix, uri] : root) bindings.namespaces[prefix.empty() ? "_" : prefix] = uri;
  for (const auto &[prefix, uri] : given.namespaces) bindings.namespaces[prefix] = uri;
  for (const auto &[name, value] : given.variables) bindings.variables[name] = xpath::Value(value);
  return xpath::Expression(text, bindings);
}

[[noreturn]] void malformed(const std::string &text, const xpath::Error &error) {
  usageError("malformed expression '" + text + "' at character " + std::to_string(error.column()) +
             ": " + error.what());
}

}  // namespace

xpath::Expression readExpression(const std::string &text, const ExpressionBindings &bindings,
                                 const RootNamespaces &root) {
  try {
    return read(text, bindings, root);
  } catch (const xpath::Error &error) {
    malformed(text, error);
  }
}

std::optional<std::string> earlyAttributeName(const std::string &text,
                                              const ExpressionBindings &bindings) {
  try {
    const auto split = read(text, bindings, {}).splitAttribute();
    return split ? std::optional<std::string>(split->second) : std::nullopt;
  } catch (const xpath::Error &) {
    return std::nullopt;
  }
}

void checkExpression(const std::string &text, const ExpressionBindings &bindings) {
  try {
    read(text, bindings, {});
  } catch (const xpath::UnboundPrefix &) {
    // Read again once the document's root has said which prefixes it binds.
  } catch (const xpath::Error &error) {
    malformed(text, error);
  }
}

}  // namespace kx::tool
