// An expression's value as the tables write it: a node-set as its nodes in
// brackets (an element by name, @name for an attribute, "text" for a text
// node, comment(), ?target, ns:prefix, / for the document), anything else
// as string() gives it.
#pragma once

#include <string>

#include "xpath/expression.hpp"

namespace kx::tool::xpath::test {

inline std::string show(const Navigator &doc, const Value &value) {
  if (value.type() != Type::NodeSet) return toString(doc, value);
  std::string out = "[";
  for (const Node node : value.nodes()) {
    if (out.size() > 1) out += ' ';
    if (node.ns) {
      out += "ns:" + toString(doc, Expression("name()").evaluate(doc, node));
      continue;
    }
    switch (doc.kind(node.index)) {
      case NodeKind::Document:
        out += '/';
        break;
      case NodeKind::Element:
        out += doc.qualifiedName(node.index);
        break;
      case NodeKind::Attribute:
        out += '@' + std::string(doc.qualifiedName(node.index));
        break;
      case NodeKind::Text:
        out += '"' + std::string(doc.value(node.index)) + '"';
        break;
      case NodeKind::Comment:
        out += "comment()";
        break;
      case NodeKind::ProcessingInstruction:
        out += '?' + std::string(doc.localName(node.index));
        break;
      case NodeKind::Namespace:
      case NodeKind::Merged:
        break;
    }
  }
  return out + "]";
}

// The value of an expression from the document node, shown.
inline std::string run(const Navigator &doc, const std::string &text, const Bindings &bindings = {},
                       Node context = {}) {
  return show(doc, Expression(text, bindings).evaluate(doc, context));
}

}  // namespace kx::tool::xpath::test
