/*
 * Turns the expression of an edit into the records it will change. selectForEdit evaluates the
 * expression, refuses a result the action cannot change and sorts the node numbers by kind;
 * editTargets then fetches the record behind each number and gathers the elements that own them.
 * The owners are node numbers, not pointers, so they hold only until the navigator numbers its
 * nodes again.
 */
#include "select/edit_targets.hpp"

#include <algorithm>

#include "host/failure.hpp"
#include "select/record_navigator.hpp"

namespace kx::tool {

namespace {

using xpath::NodeKind;

const char *kindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Document:
      return "the document node";
    case NodeKind::Element:
      return "an element";
    case NodeKind::Attribute:
      return "an attribute";
    case NodeKind::Text:
      return "a text node";
    case NodeKind::Comment:
      return "a comment";
    case NodeKind::ProcessingInstruction:
      return "a processing instruction";
    default:
      return "a namespace node";
  }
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

// Kinds not listed, such as the document node, comments and namespace nodes, fall to the default
// and are refused for every action. A rename, for instance, passes for an element but not for an
// attribute.
bool changes(ActionKind action, NodeKind kind) {
  switch (kind) {
    case NodeKind::Element:
      return true;
    case NodeKind::Attribute:
      return action == ActionKind::Set || action == ActionKind::Delete;
    case NodeKind::Text:
      return action == ActionKind::Set;
    default:
      return false;
  }
}

}  // namespace

Selection selectForEdit(const std::string &text, ActionKind action,
                        const xpath::Navigator &navigator, const RootNamespaces &root,
                        const ExpressionBindings &bindings, const std::string &file) {
  const xpath::Expression expression = readExpression(text, bindings, root);
  const std::string name = actionName(action);
  // Evaluates either the whole expression or only the PATH part of it. Both failures quote the
  // full text as given, so the user sees what was typed even when only PATH was evaluated.
  const auto nodesOf = [&](const xpath::Expression &which) {
    xpath::Value value;
    try {
      value = which.evaluate(navigator);
    } catch (const xpath::Error &error) {
      usageError("expression '" + text + "': " + error.what());
    }
    if (value.type() != xpath::Type::NodeSet)
      usageError(name + " needs an expression that selects nodes; '" + text + "' gives " +
                 typeName(value.type()));
    return std::move(value.nodes());
  };
  const auto kindOf = [&](xpath::Node node) {
    return node.ns ? NodeKind::Namespace : navigator.kind(node.index);
  };
  const auto nothing = [&] { documentError("nothing in " + file + " matches '" + text + "'"); };

  Selection selection;
  // set PATH/@NAME, where PATH selects elements only: NAME on each of them.
  if (action == ActionKind::Set) {
    if (auto split = expression.splitAttribute()) {
      const xpath::NodeSet owners = nodesOf(split->first);
      // Stays true for an empty PATH, which is then reported as matching nothing. If PATH selects
      // any node that is not an element, this branch is left and the whole expression is evaluated
      // below like any other.
      bool elements = true;
      for (const xpath::Node node : owners)
        elements = elements && kindOf(node) == NodeKind::Element;
      if (elements) {
        if (owners.empty()) nothing();
        for (const xpath::Node node : owners) selection.elements.push_back(node.index);
        selection.attributeName = std::move(split->second);
        return selection;
      }
    }
  }
  const xpath::NodeSet nodes = nodesOf(expression);
  if (nodes.empty()) nothing();
  // Every node is checked before the first is sorted, so a mixed result is refused as a whole:
  // with delete, an element followed by a text node fails on the text node.
  for (const xpath::Node node : nodes) {
    const NodeKind kind = kindOf(node);
    if (!changes(action, kind))
      usageError(name + " cannot change " + kindName(kind) + ", which '" + text + "' selects");
  }
  for (const xpath::Node node : nodes) {
    const NodeKind kind = kindOf(node);
    (kind == NodeKind::Element     ? selection.elements
     : kind == NodeKind::Attribute ? selection.attributes
                                   : selection.texts)
        .push_back(node.index);
  }
  return selection;
}

EditTargets editTargets(const std::string &text, ActionKind action,
                        const RecordNavigator &navigator, const ExpressionBindings &bindings,
                        const std::string &file) {
  Selection selection =
      selectForEdit(text, action, navigator, navigator.rootNamespaces(), bindings, file);
  EditTargets targets;
  for (const std::uint32_t node : selection.elements) {
    targets.elements.push_back(navigator.element(node));
    targets.owners.push_back(node);
  }
  // A text node has no record of its own: the navigator gives the element that holds it, and that
  // element's number is the node's parent.
  for (const std::uint32_t node : selection.texts) {
    targets.texts.push_back(navigator.element(node));
    targets.owners.push_back(navigator.parent(node));
  }
  for (const std::uint32_t node : selection.attributes) {
    targets.attributes.emplace_back(navigator.element(node), navigator.attribute(node));
    targets.owners.push_back(navigator.parent(node));
  }
  // Several selected nodes can share an owner: attributes 6 and 7 of element 5 add 5 twice, and
  // one 5 is left. Sorting first is needed because unique drops only adjacent repeats; afterwards
  // owners no longer runs parallel to the other lists.
  std::sort(targets.owners.begin(), targets.owners.end());
  targets.owners.erase(std::unique(targets.owners.begin(), targets.owners.end()),
                       targets.owners.end());
  targets.attributeName = std::move(selection.attributeName);
  return targets;
}

}  // namespace kx::tool
