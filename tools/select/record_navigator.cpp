/*
 * Numbers a tree of records in document order and answers the navigator's questions from that
 * numbering. build counts the nodes, then walks the tree again to add each element, followed by
 * its attributes, its text node and its children, so that a subtree is one unbroken range of
 * numbers. Names and values are read from the records on demand, and strings that had to be
 * converted are kept by node number. After values are set in place, refresh drops the affected
 * strings or, if the shape has changed, builds everything anew.
 */
#include "select/record_navigator.hpp"

#include <algorithm>
#include <stdexcept>

#include "nodes/nodes.hpp"
#include "nodes/values.hpp"

namespace kx::tool {

namespace {

using xpath::kNoNode;
using xpath::NodeKind;
constexpr std::string_view kXmlUri = "http://www.w3.org/XML/1998/namespace";

bool declares(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

// A string's bytes as they stand, when it is not wide text.
std::string_view narrow(const XML_STRING *string) {
  if (!string || !string->Data) return {};
  return static_cast<const char *>(string->Data);
}

// Depth first on the records' own links, an unnamed record passed over
// whole: open(node) at each element, close() where it ends.
template <class Open, class Close>
void walkNamed(XML_NODE2 *root, Open open, Close close) {
  // Keeps no stack: it goes down by Children, across by Next and back up by Parent, so those links
  // must agree. A null root visits nothing.
  for (XML_NODE2 *node = root; node;) {
    const bool named = node->Name != nullptr;
    if (named) {
      open(node);
      if (node->Children) {
        node = node->Children;
        continue;
      }
    }
    // Close the element and those it ends.
    for (bool closing = named;;) {
      // False only on the first pass for an unnamed record, which was never opened; its parent
      // was, so closing turns true on the way up.
      if (closing) close();
      // Tested before Next, so siblings of the root are never walked.
      if (node == root) return;
      if (node->Next) {
        node = node->Next;
        break;
      }
      node = node->Parent;
      closing = true;
    }
  }
}

}  // namespace

RecordNavigator::RecordNavigator(XML_NODE2 *root, const source::SourceDocument &decoder)
    : root_(root), decoder_(decoder) {
  build();
}

void RecordNavigator::build() {
  // refresh also comes here, so all that depends on the old numbers is emptied first. Node
  // numbers, views and spans handed out earlier do not survive this.
  nodes_.clear();
  elements_.clear();
  declarations_.clear();
  declaring_.clear();
  declared_.clear();
  undecoded_ = false;
  names_.clear();
  values_.clear();
  // Counted first, so that the entries are laid out once: a table that
  // grows leaves its old blocks to the heap.
  std::size_t elements = 0, attributes = 0;
  walkNamed(
      root_,
      [&](const XML_NODE2 *node) {
        ++elements;
        for (const XML_ATTRIBUTE2 *a = node->Attributes; a; a = a->Next) ++attributes;
      },
      [] {});
  nodes_.reserve(1 + 2 * elements + attributes);  // a text node at most per element
  elements_.reserve(1 + elements);
  push(nullptr, nullptr, kNoNode, NodeKind::Document);
  // Per open element, its number and the number of its last child so far.
  std::vector<std::uint32_t> open{0}, last{kNoNode};
  walkNamed(
      root_,
      [&](XML_NODE2 *node) {
        const std::uint32_t at = addElement(node, open.back(), last.back());
        last.back() = at;
        open.push_back(at);
        // An element's text node is the last entry addElement makes, so it is the previous sibling
        // of the first child element. For element 1 with one attribute and text, the entries are
        // 1, 2 and 3, and last starts at 3; without text it starts at kNoNode.
        last.push_back(nodes_.size() > at + 1 && nodes_.back().kind() == NodeKind::Text
                           ? static_cast<std::uint32_t>(nodes_.size() - 1)
                           : kNoNode);
      },
      [&] {
        // One past the last descendant, since all of them have been numbered by the time the
        // element closes.
        links(open.back()).end = size();
        open.pop_back();
        last.pop_back();
      });
  links(0).end = size();
}

void RecordNavigator::push(XML_NODE2 *element, XML_ATTRIBUTE2 *attribute, std::uint32_t parent,
                           NodeKind kind) {
  // The number kNoNode means no node, so it must never be given to a real one.
  if (nodes_.size() == kNoNode) throw std::length_error("too many nodes to number");
  Entry entry{{element}, parent, static_cast<std::uint32_t>(kind) << Entry::kKindShift};
  // The record is a union: the attribute takes the place of the null element pointer stored above.
  if (attribute) entry.record.attribute = attribute;
  if (kind == NodeKind::Element || kind == NodeKind::Document) {
    if (elements_.size() > Entry::kElementMask)
      throw std::length_error("too many elements to number");
    // The low 29 bits hold the index into elements_, the bits above them the kind. The document
    // node takes index 0, so the first element has index 1 and rank 0.
    entry.bits |= static_cast<std::uint32_t>(elements_.size());
    // The end is filled in when the element closes. The scope is inherited from the parent, which
    // must therefore have its own scope settled before its children are added.
    elements_.push_back({0, kNoNode, parent == kNoNode ? kNoNode : links(parent).scope});
  }
  nodes_.push_back(entry);
}

std::uint32_t RecordNavigator::addElement(XML_NODE2 *node, std::uint32_t parent,
                                          std::uint32_t prev) {
  const auto at = static_cast<std::uint32_t>(nodes_.size());
  push(node, nullptr, parent, NodeKind::Element);
  links(at).prev = prev;
  const auto first = static_cast<std::uint32_t>(declarations_.size());
  for (XML_ATTRIBUTE2 *a = node->Attributes; a; a = a->Next) {
    const auto number = static_cast<std::uint32_t>(nodes_.size());
    const std::string_view name = utf8(a->Name, number, names_);
    if (!declares(name)) {
      push(nullptr, a, at, NodeKind::Attribute);
      continue;
    }
    push(nullptr, a, at, NodeKind::Namespace);
    // The prefix starts after the six characters of xmlns:, so xmlns:p gives p and plain xmlns
    // gives the empty prefix. The strings live in a deque because adding to its end leaves
    // references to earlier ones valid.
    const std::string &prefix = declared_.emplace_back(name.size() > 6 ? name.substr(6) : "");
    const std::string &uri = declared_.emplace_back(utf8Of(a->Value));
    declarations_.push_back({prefix, uri});
    undecoded_ = undecoded_ || uri.find_first_of("&\t\n\r") != std::string::npos;
  }
  if (const auto count = static_cast<std::uint32_t>(declarations_.size()) - first) {
    // Elements are added in rising number order, which keeps declaring_ sorted for the binary
    // search in declarations.
    declaring_.push_back({at, first, count});
    links(at).scope = at;
  }
  if (holdsText(node->Content)) push(node, nullptr, at, NodeKind::Text);
  return at;
}

std::string_view RecordNavigator::utf8(const XML_STRING *string, std::uint32_t node,
                                       std::unordered_map<std::uint32_t, std::string> &kept) const {
  if (!string || !string->Data || string->Encoding != XML_ENC_WCHAR) return narrow(string);
  // Wide text is converted once per node. Views of the kept string stay valid as the map grows,
  // until the entry is erased or replaced.
  const auto found = kept.find(node);
  if (found != kept.end()) return found->second;
  return kept.emplace(node, utf8Of(string)).first->second;
}

XML_NODE2 *RecordNavigator::element(std::uint32_t node) const {
  const Entry &entry = nodes_[node];
  switch (entry.kind()) {
    case NodeKind::Element:
    case NodeKind::Text:
      return entry.record.element;
    case NodeKind::Attribute:
    case NodeKind::Namespace:
      // An attribute's entry holds its own record in the union, so the element has to come from
      // the parent's entry.
      return nodes_[entry.parent].record.element;
    default:
      return nullptr;
  }
}

XML_ATTRIBUTE2 *RecordNavigator::attribute(std::uint32_t node) const {
  const Entry &entry = nodes_[node];
  const bool attribute = entry.kind() == NodeKind::Attribute || entry.kind() == NodeKind::Namespace;
  return attribute ? entry.record.attribute : nullptr;
}

std::string_view RecordNavigator::qualifiedName(std::uint32_t node) const {
  const Entry &entry = nodes_[node];
  switch (entry.kind()) {
    case NodeKind::Element:
      return utf8(entry.record.element->Name, node, names_);
    case NodeKind::Attribute:
    case NodeKind::Namespace:
      return utf8(entry.record.attribute->Name, node, names_);
    default:
      return {};
  }
}

std::string_view RecordNavigator::value(std::uint32_t node) const {
  const Entry &entry = nodes_[node];
  const bool attribute = entry.kind() == NodeKind::Attribute || entry.kind() == NodeKind::Namespace;
  if (!attribute && entry.kind() != NodeKind::Text) return {};
  const XML_STRING *string =
      attribute ? entry.record.attribute->Value : entry.record.element->Content;
  // Looked up first because a kept value is already in its final form, decoded and with spaces
  // collapsed where needed.
  const auto found = values_.find(node);
  if (found != values_.end()) return found->second;
  const std::string_view text = utf8(string, node, values_);
  // A value of a type other than CDATA has its spaces collapsed.
  const bool tokenized = attribute && decoder_.declaresAttributes() &&
                         decoder_.tokenized(qualifiedName(entry.parent), qualifiedName(node));
  // Most values need no change and are returned as views of the record's bytes. Tabs and line
  // feeds matter only in attributes, where decoding treats them as white space to normalize; a
  // tokenized value goes on even without such characters, as its spaces may need collapsing.
  if (!tokenized && text.find_first_of(attribute ? "&\t\n\r" : "&\r") == std::string_view::npos)
    return text;
  std::string decoded = decoder_.decoded(text, attribute);
  if (tokenized) decoded = source::collapseSpaces(decoded);
  // For wide text the map already holds the converted but undecoded string under this node, so it
  // must be overwritten; a plain emplace would leave the undecoded one in place.
  return values_.insert_or_assign(node, std::move(decoded)).first->second;
}

bool RecordNavigator::isId(std::uint32_t attribute) const {
  return decoder_.isId(qualifiedName(nodes_[attribute].parent), qualifiedName(attribute));
}

std::string_view RecordNavigator::resolve(std::uint32_t element, std::string_view prefix) const {
  if (prefix == "xml") return kXmlUri;
  // Only the elements that declare one are looked at, so a document
  // without declarations costs one step per name however deep it is.
  for (std::uint32_t at = links(element).scope; at != kNoNode;
       at = links(nodes_[at].parent).scope) {
    for (const xpath::Declaration &declaration : declarations(at)) {
      // The nearest declaration wins even when its URI is empty, so xmlns="" hides a default
      // namespace declared further out.
      if (declaration.prefix == prefix) return declaration.uri;
    }
  }
  return {};
}

std::string_view RecordNavigator::namespaceUri(std::uint32_t node) const {
  const Entry &entry = nodes_[node];
  if (entry.kind() != NodeKind::Element && entry.kind() != NodeKind::Attribute) return {};
  const std::string_view name = qualifiedName(node);
  const std::size_t colon = name.find(':');
  const std::string_view prefix =
      colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
  // An unprefixed attribute is in no namespace.
  if (entry.kind() == NodeKind::Attribute && prefix.empty()) return {};
  return resolve(entry.kind() == NodeKind::Element ? node : entry.parent, prefix);
}

std::string_view RecordNavigator::localName(std::uint32_t node) const {
  const std::string_view name = qualifiedName(node);
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon == 0) return name;
  const NodeKind kind = nodes_[node].kind();
  // A prefix no declaration binds leaves the name whole: it then matches
  // no test but * and node().
  if ((kind != NodeKind::Element && kind != NodeKind::Attribute) || namespaceUri(node).empty())
    return name;
  return name.substr(colon + 1);
}

std::span<const xpath::Declaration> RecordNavigator::declarations(std::uint32_t element) const {
  if (undecoded_) {
    // Cleared so that decoding happens once per build: a decoded URI may itself contain an
    // ampersand, and a second pass would decode it again.
    undecoded_ = false;
    for (xpath::Declaration &declaration : declarations_) {
      if (declaration.uri.find_first_of("&\t\n\r") != std::string_view::npos)
        declaration.uri = declared_.emplace_back(decoder_.decoded(declaration.uri, true));
    }
  }
  const auto found =
      std::lower_bound(declaring_.begin(), declaring_.end(), element,
                       [](const Declaring &d, std::uint32_t number) { return d.element < number; });
  // lower_bound gives the first entry not below the number, which may belong to a later element;
  // that means this one declares nothing.
  if (found == declaring_.end() || found->element != element) return {};
  return std::span<const xpath::Declaration>(declarations_).subspan(found->first, found->count);
}

std::vector<std::pair<std::string, std::string>> RecordNavigator::rootNamespaces() const {
  std::vector<std::pair<std::string, std::string>> found;
  for (std::uint32_t i = 1; i < size(); ++i) {
    if (kind(i) != NodeKind::Element) continue;
    for (const xpath::Declaration &declaration : declarations(i)) {
      // Copied into strings, so the result outlives a new numbering. An empty URI binds nothing
      // and is left out.
      if (!declaration.uri.empty()) found.emplace_back(declaration.prefix, declaration.uri);
    }
    break;
  }
  return found;
}

bool RecordNavigator::sameShape(std::uint32_t element) const {
  if (links(element).scope == element) return false;  // its declarations may have changed
  const auto attributeAt = [&](std::uint32_t at) {
    return at < size() && nodes_[at].parent == element &&
           (kind(at) == NodeKind::Attribute || kind(at) == NodeKind::Namespace);
  };
  XML_NODE2 *node = nodes_[element].record.element;
  std::uint32_t at = element + 1;
  // Steps through the records and the entries side by side. Attributes are compared by address, so
  // an added, removed or reordered one shows up as a mismatch.
  for (const XML_ATTRIBUTE2 *a = node->Attributes; a; a = a->Next, ++at) {
    if (!attributeAt(at) || nodes_[at].record.attribute != a) return false;
  }
  // The records have run out; an attribute entry still left means one was removed from the end of
  // the list.
  if (attributeAt(at)) return false;
  const bool text = at < size() && nodes_[at].parent == element && kind(at) == NodeKind::Text;
  return text == holdsText(node->Content);
}

void RecordNavigator::refresh(const std::vector<std::uint32_t> &elements) {
  // All elements are checked before any kept value is dropped, since a single changed shape
  // renumbers the whole tree and makes the remaining numbers stale.
  for (const std::uint32_t element : elements) {
    if (!sameShape(element)) return build();
  }
  for (const std::uint32_t element : elements) {
    // Covers only the element's own attributes and text node, which follow it directly; the first
    // child element or a node with another parent ends the run.
    for (std::uint32_t at = element + 1;
         at < size() && nodes_[at].parent == element && kind(at) != NodeKind::Element; ++at)
      values_.erase(at);
  }
}

}  // namespace kx::tool
