#include "select/record_navigator.hpp"

#include "nodes/nodes.hpp"
#include "nodes/values.hpp"

namespace kx::tool {

namespace {

using xpath::kNoNode;
using xpath::NodeKind;
constexpr std::string_view kXmlUri = "http://www.w3.org/XML/1998/namespace";

bool declares(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

}  // namespace

RecordNavigator::RecordNavigator(XML_NODE2 *root, const source::SourceDocument &decoder)
    : decoder_(decoder) {
  nodes_.emplace_back(NodeKind::Document, kNoNode, 0, kNoNode, std::string_view(),
                      std::string_view(), nullptr, nullptr);
  // Depth first on the records' own links; per open element, its number
  // and the number of its last child so far.
  std::vector<std::uint32_t> open{0}, last{kNoNode};
  for (XML_NODE2 *node = root; node;) {
    const bool named = node->Name != nullptr;  // an unnamed record is passed over whole
    if (named) {
      const std::uint32_t at = addElement(node, open.back(), last.back());
      last.back() = at;
      open.push_back(at);
      last.push_back(nodes_.size() > at + 1 && nodes_.back().kind == NodeKind::Text
                         ? static_cast<std::uint32_t>(nodes_.size() - 1)
                         : kNoNode);
      if (node->Children) {
        node = node->Children;
        continue;
      }
    }
    // Close the element and those it ends.
    for (bool closing = named;;) {
      if (closing) {
        nodes_[open.back()].end = size();
        open.pop_back();
        last.pop_back();
      }
      if (node == root) {
        node = nullptr;
        break;
      }
      if (node->Next) {
        node = node->Next;
        break;
      }
      node = node->Parent;
      closing = true;
    }
  }
  nodes_[0].end = size();
  resolveNames();
}

std::string_view RecordNavigator::utf8(const XML_STRING *string) const {
  if (!string || !string->Data) return {};
  if (string->Encoding != XML_ENC_WCHAR) return static_cast<const char *>(string->Data);
  return kept_.emplace_back(utf8Of(string));
}

std::string_view RecordNavigator::decoded(const XML_STRING *string, bool attribute) const {
  const std::string_view text = utf8(string);
  if (text.find_first_of(attribute ? "&\t\n\r" : "&\r") == std::string_view::npos) return text;
  return kept_.emplace_back(decoder_.decoded(text, attribute));
}

std::string_view RecordNavigator::value(std::uint32_t node) const {
  Entry &entry = nodes_[node];
  if (entry.unread) {
    entry.value = decoded(entry.unread, entry.attributeValue);
    entry.unread = nullptr;
    // A value of a type other than CDATA has its spaces collapsed.
    if (entry.attributeValue && decoder_.tokenized(nodes_[entry.parent].name, entry.name))
      entry.value = kept_.emplace_back(source::collapseSpaces(entry.value));
  }
  return entry.value;
}

std::uint32_t RecordNavigator::addElement(XML_NODE2 *node, std::uint32_t parent,
                                          std::uint32_t prev) {
  const auto at = static_cast<std::uint32_t>(nodes_.size());
  nodes_.emplace_back(NodeKind::Element, parent, 0, prev, utf8(node->Name), std::string_view(),
                      node, nullptr);
  for (XML_ATTRIBUTE2 *a = node->Attributes; a; a = a->Next) {
    const std::string_view name = utf8(a->Name);
    const NodeKind kind = declares(name) ? NodeKind::Namespace : NodeKind::Attribute;
    nodes_.emplace_back(kind, at, size() + 1, kNoNode, name, std::string_view(), node, a);
    nodes_.back().unread = a->Value;
    nodes_.back().attributeValue = true;
  }
  if (holdsText(node->Content)) {
    nodes_.emplace_back(NodeKind::Text, at, size() + 1, kNoNode, std::string_view(),
                        std::string_view(), node, nullptr);
    nodes_.back().unread = node->Content;
  }
  return at;
}

// Names split at their prefix and resolved through the declarations in
// scope, once the numbering is done and the strings stand still.
void RecordNavigator::resolveNames() {
  for (std::uint32_t i = 0; i < size(); ++i) {
    Entry &element = nodes_[i];
    if (element.kind != NodeKind::Element) continue;
    element.firstDeclaration = static_cast<std::uint32_t>(declarations_.size());
    for (std::uint32_t a = i + 1; a < size() && nodes_[a].attribute; ++a) {
      const Entry &declaration = nodes_[a];
      if (declaration.kind != NodeKind::Namespace) continue;
      const std::string_view name = declaration.name;
      declarations_.push_back({name.size() > 6 ? name.substr(6) : std::string_view(), value(a)});
    }
    element.declarationCount =
        static_cast<std::uint32_t>(declarations_.size()) - element.firstDeclaration;
    element.scope = element.declarationCount ? i : nodes_[element.parent].scope;
  }
  const auto resolve = [&](std::uint32_t element, std::string_view prefix) -> std::string_view {
    if (prefix == "xml") return kXmlUri;
    // Only the elements that declare one are looked at, so a document
    // without declarations costs one step per name however deep it is.
    for (std::uint32_t at = nodes_[element].scope; at != kNoNode;
         at = nodes_[nodes_[at].parent].scope) {
      for (const xpath::Declaration &declaration : declarations(at)) {
        if (declaration.prefix == prefix) return declaration.uri;
      }
    }
    return {};
  };
  for (std::uint32_t i = 0; i < size(); ++i) {
    Entry &node = nodes_[i];
    if (node.kind != NodeKind::Element && node.kind != NodeKind::Attribute) continue;
    const std::size_t colon = node.name.find(':');
    const std::string_view prefix =
        colon == std::string_view::npos ? std::string_view() : node.name.substr(0, colon);
    // An unprefixed attribute is in no namespace.
    if (node.kind == NodeKind::Attribute && prefix.empty()) continue;
    node.uri = resolve(node.kind == NodeKind::Element ? i : node.parent, prefix);
    // A prefix no declaration binds leaves the name whole: it then matches
    // no test but * and node().
    if (!prefix.empty() && !node.uri.empty()) node.local = colon + 1;
  }
}

std::string_view RecordNavigator::localName(std::uint32_t node) const {
  return nodes_[node].name.substr(nodes_[node].local);
}

std::span<const xpath::Declaration> RecordNavigator::declarations(std::uint32_t element) const {
  const Entry &at = nodes_[element];
  if (at.kind != NodeKind::Element) return {};
  return std::span<const xpath::Declaration>(declarations_)
      .subspan(at.firstDeclaration, at.declarationCount);
}

std::vector<std::pair<std::string, std::string>> RecordNavigator::rootNamespaces() const {
  std::vector<std::pair<std::string, std::string>> found;
  for (std::uint32_t i = 1; i < size(); ++i) {
    if (nodes_[i].kind != NodeKind::Element) continue;
    for (const xpath::Declaration &declaration : declarations(i)) {
      if (!declaration.uri.empty()) found.emplace_back(declaration.prefix, declaration.uri);
    }
    break;
  }
  return found;
}

}  // namespace kx::tool
