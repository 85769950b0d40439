#include "select/edit_targets.hpp"

#include <map>

#include "host/failure.hpp"
#include "select/query.hpp"

namespace kx::tool {

namespace {

const char *kindName(xpath::NodeKind kind) {
  switch (kind) {
    case xpath::NodeKind::Document:
      return "the document node";
    case xpath::NodeKind::Element:
      return "an element";
    case xpath::NodeKind::Attribute:
      return "an attribute";
    case xpath::NodeKind::Namespace:
      return "a namespace node";
    case xpath::NodeKind::Text:
      return "a text node";
    case xpath::NodeKind::Comment:
      return "a comment";
    case xpath::NodeKind::ProcessingInstruction:
      return "a processing instruction";
    case xpath::NodeKind::Merged:
      break;
  }
  return "a node";
}

const char *typeName(xpath::Type type) {
  switch (type) {
    case xpath::Type::Boolean:
      return "a boolean";
    case xpath::Type::Number:
      return "a number";
    default:
      return "a string";
  }
}

}  // namespace

std::vector<EditTarget> editTargets(const Request &request, const SourceNavigator &navigator,
                                    const std::string &file) {
  const std::string text = expressionText(request);
  const std::string command(commandName(request.command));
  const xpath::Expression expression = readExpression(request, navigator.rootNamespaces());
  const auto refuse = [&](const std::string &what) {
    usageError(command + " cannot change " + what + ", which '" + text + "' selects");
  };

  const auto nodesOf = [&](const xpath::Expression &which) {
    xpath::Value value = which.evaluate(navigator);
    if (value.type() != xpath::Type::NodeSet)
      usageError(command + " needs an expression that selects nodes; '" + text + "' gives " +
                 typeName(value.type()));
    if (value.nodes().empty()) documentError("nothing in " + file + " matches '" + text + "'");
    return std::move(value.nodes());
  };
  const auto target = [&](Selects selects, const std::string &attribute) {
    EditTarget made;
    made.path.text = text;
    made.path.selects = selects;
    made.path.attribute = attribute;
    return made;
  };

  // set PATH/@NAME: the attribute of every element the path reaches, added
  // where it is missing.
  if (request.command == Command::Set) {
    if (auto split = expression.splitAttribute()) {
      // Only elements have attributes: //@a looks at every element.
      EditTarget attribute = target(Selects::Attribute, split->second);
      for (const xpath::Node node : nodesOf(split->first)) {
        if (!node.ns && navigator.kind(node.index) == xpath::NodeKind::Element)
          attribute.elements.push_back(node.index);
      }
      if (attribute.elements.empty())
        documentError("nothing in " + file + " matches '" + text + "'");
      return {attribute};
    }
  }

  EditTarget elements = target(Selects::Elements, {});
  EditTarget texts = target(Selects::Text, {});
  std::map<std::string, EditTarget> attributes;
  for (const xpath::Node node : nodesOf(expression)) {
    const xpath::NodeKind kind = node.ns ? xpath::NodeKind::Namespace : navigator.kind(node.index);
    const bool elementsOnly =
        request.command == Command::Add || request.command == Command::Comment;
    switch (kind) {
      case xpath::NodeKind::Element:
        elements.elements.push_back(node.index);
        break;
      case xpath::NodeKind::Attribute: {
        if (elementsOnly) refuse(kindName(kind));
        const std::string name(navigator.qualifiedName(node.index));
        auto [at, added] = attributes.try_emplace(name, target(Selects::Attribute, name));
        at->second.elements.push_back(navigator.parent(node.index));
        break;
      }
      case xpath::NodeKind::Text: {
        if (request.command != Command::Set) refuse(kindName(kind));
        const source::NodeId holder = navigator.parent(node.index);
        if (texts.elements.empty() || texts.elements.back() != holder)
          texts.elements.push_back(holder);
        break;
      }
      default:
        refuse(kindName(kind));
    }
  }
  // Attributes first: an element deleted with them would take them along.
  std::vector<EditTarget> targets;
  for (auto &[name, group] : attributes) targets.push_back(std::move(group));
  if (!texts.elements.empty()) targets.push_back(std::move(texts));
  if (!elements.elements.empty()) targets.push_back(std::move(elements));
  return targets;
}

}  // namespace kx::tool
