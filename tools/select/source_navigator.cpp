/*
 * Answers an XPath engine's questions about a source document by node number, without building a
 * second tree. Construction fills flat arrays with each node's subtree end, kind and name
 * position, and names, namespaces and values are worked out from these on request. What cannot be
 * a view of the document's text is kept in maps by node number. Views handed out may point into
 * the text or into those maps, whose strings stay put as the maps grow, so the document must
 * outlive the navigator. The const methods write to the maps, so one navigator serves one thread
 * at a time.
 */
#include "select/source_navigator.hpp"

#include <algorithm>

#include "xmlchars/xml_chars.hpp"

namespace kx::tool {

namespace {

using source::NodeKind;
constexpr std::string_view kXmlUri = "http://www.w3.org/XML/1998/namespace";

// The cast matters where char is signed: a byte from 0x80 up would be negative there and pass the
// comparison.
bool ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

SourceNavigator::SourceNavigator(const source::SourceDocument &document)
    : doc_(document), end_(document.size()), kinds_(document.size()), spelled_(document.size()) {
  // A subtree ends where its last descendant's does; children come after
  // their parents, so one pass from the end settles every node. The kinds
  // and the names' places are kept apart from the model's nodes, in a few
  // bytes each, as an axis asks for them node after node.
  for (std::uint32_t i = size(); i-- > 0;) {
    // An end is one past the last node of the subtree, so a leaf's is its own number plus one.
    // With element 1, its attribute 2 and its text 3, the pass sets end 4 for node 3, 3 for node 2
    // and, through the parent links, 4 for node 1.
    end_[i] = std::max(end_[i], i + 1);
    const std::uint32_t up = doc_[i].parent;
    if (up != source::kNoNode) end_[up] = std::max(end_[up], end_[i]);
    declares_ |= doc_[i].kind == NodeKind::Namespace;
    kinds_[i] = kindOf(i);
    spelled_[i] = spelled(i);
  }
}

xpath::NodeKind SourceNavigator::kindOf(std::uint32_t node) const {
  switch (doc_[node].kind) {
    case NodeKind::Document:
      return xpath::NodeKind::Document;
    case NodeKind::Element:
      return xpath::NodeKind::Element;
    case NodeKind::Attribute:
      return xpath::NodeKind::Attribute;
    case NodeKind::Namespace:
      return xpath::NodeKind::Namespace;
    case NodeKind::Text:
      return continues(node) ? xpath::NodeKind::Merged : xpath::NodeKind::Text;
    case NodeKind::Comment:
      return xpath::NodeKind::Comment;
    case NodeKind::Instruction:
      return xpath::NodeKind::ProcessingInstruction;
  }
  return xpath::NodeKind::Text;
}

// Steps back over the later pieces of a text to its first, the one that stands for the whole text
// node. With character data 5, a CDATA section 6 and a comment 7, the comment's prev is 6, which
// continues 5, so the answer is 5.
std::uint32_t SourceNavigator::previousSibling(std::uint32_t node) const {
  const NodeKind own = doc_[node].kind;
  if (own == NodeKind::Attribute || own == NodeKind::Namespace) return xpath::kNoNode;
  std::uint32_t before = doc_[node].prev;
  while (before != source::kNoNode && continues(before)) before = doc_[before].prev;
  return before;
}

// The map is keyed by node alone, so each kind of span needs a map of its own: names go to names_
// and inner characters to converted_. Sharing one would hand back a node's name as its value.
std::string_view SourceNavigator::utf8(source::ByteSpan span,
                                       std::unordered_map<std::uint32_t, std::string> &kept,
                                       std::uint32_t node) const {
  const std::string_view text = doc_.text().text(span);
  if (!doc_.text().eightBit() || ascii(text)) return text;
  const auto found = kept.find(node);
  if (found != kept.end()) return found->second;
  return kept.emplace(node, doc_.text().utf8(text)).first->second;
}

// A name as the text spells it, with where its prefix ends, or kKept for
// one made UTF-8 apart (8-bit text) or too long to be told so.
SourceNavigator::Spelled SourceNavigator::spelled(std::uint32_t node) const {
  const NodeKind own = doc_[node].kind;
  if (own != NodeKind::Element && own != NodeKind::Attribute && own != NodeKind::Instruction)
    return {};
  const std::string_view all = doc_.text().text();
  const std::string_view name = doc_.text().text(doc_[node].name);
  // kKept doubles as the mark in the size field, so a name of that many bytes or more must take
  // the slower path too.
  if ((doc_.text().eightBit() && !ascii(name)) || name.size() >= kKept) return {0, kKept, 0};
  // An instruction's target has no prefix, whatever colons it holds. For "kx:item" the size is 7
  // and the prefix 2; a colon at the very start gives 0, the same as no colon.
  const std::size_t colon = own == NodeKind::Instruction ? 0 : name.find(':');
  return {static_cast<std::uint32_t>(name.data() - all.data()),
          static_cast<std::uint16_t>(name.size()),
          static_cast<std::uint16_t>(colon == name.npos ? 0 : colon)};
}

// Nodes without a recorded name, such as texts, comments and namespace declarations, have size 0
// and so get an empty name.
std::string_view SourceNavigator::qualifiedName(std::uint32_t node) const {
  const Spelled &name = spelled_[node];
  if (name.size != kKept) return doc_.text().text().substr(name.at, name.size);
  return utf8(doc_[node].name, names_, node);
}

// A kept name has no recorded prefix, so its colon is looked for again. That search does not
// exempt instructions: localName and namespaceUri rule them out before they call this.
std::string_view SourceNavigator::prefixOf(std::uint32_t node) const {
  const Spelled &spelling = spelled_[node];
  if (spelling.size != kKept) return doc_.text().text().substr(spelling.at, spelling.prefix);
  const std::string_view name = qualifiedName(node);
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

std::string_view SourceNavigator::localName(std::uint32_t node) const {
  const std::string_view name = qualifiedName(node);
  if (kinds_[node] == xpath::NodeKind::ProcessingInstruction) return name;
  // With its prefix bound, "kx:item" loses the prefix's 2 bytes and the colon, which leaves
  // "item".
  const std::string_view prefix = prefixOf(node);
  // A prefix no declaration binds leaves the name whole: it then matches
  // no test but * and node().
  if (prefix.empty() || !namespaceUri(node).empty())
    return name.substr(prefix.size() + !prefix.empty());
  return name;
}

// Climbs from the element to the root, so the innermost declaration wins. An empty URI, as from
// xmlns="", ends the search as well, which hides an outer default namespace. Each step refills
// declarations_, so a span got from declarations() does not outlast a call that comes here,
// localName and namespaceUri included.
std::optional<std::string_view> SourceNavigator::resolve(std::uint32_t element,
                                                         std::string_view prefix) const {
  if (prefix == "xml") return kXmlUri;
  if (!declares_) return std::nullopt;
  for (std::uint32_t at = element; at != source::kNoNode; at = doc_[at].parent) {
    for (const xpath::Declaration &declaration : declarations(at)) {
      if (declaration.prefix == prefix) return declaration.uri;
    }
  }
  return std::nullopt;
}

std::string_view SourceNavigator::namespaceUri(std::uint32_t node) const {
  const xpath::NodeKind own = kinds_[node];
  if (own != xpath::NodeKind::Element && own != xpath::NodeKind::Attribute) return {};
  const std::string_view prefix = prefixOf(node);
  // An unprefixed attribute is in no namespace.
  if (own == xpath::NodeKind::Attribute && prefix.empty()) return {};
  if (prefix != "xml" && !declares_) return {};
  const auto found = uris_.find(node);
  if (found != uris_.end()) return found->second;
  const std::uint32_t element = own == xpath::NodeKind::Element ? node : doc_[node].parent;
  const std::string_view uri = resolve(element, prefix).value_or(std::string_view());
  // An empty result is kept too, so an unbound prefix costs one climb for a node, however often it
  // is asked for.
  uris_.emplace(node, uri);
  return uri;
}

// Returns a view of the characters where decoding would change nothing, and otherwise a decoded
// copy made at the first request. An element or the document gets an empty value here, not the
// text below it.
std::string_view SourceNavigator::value(std::uint32_t node) const {
  const source::SourceNode &at = doc_[node];
  std::string_view text = utf8(at.inner, converted_, node);
  bool plain = true;
  switch (at.kind) {
    case NodeKind::Attribute:
    case NodeKind::Namespace:
      // A plain space needs no decoding unless the attribute is tokenized, when runs of spaces
      // must collapse. So "a b" is usually returned as a view, while "a&amp;b" goes through
      // stringValue.
      plain = text.find_first_of("&\t\n\r") == std::string_view::npos &&
              !(doc_.declaresAttributes() &&
                doc_.tokenized(qualifiedName(at.parent), qualifiedName(node)));
      break;
    case NodeKind::Text:
      if (pieces(node))
        return joined(node, values_, [&](std::uint32_t piece) { return doc_.stringValue(piece); });
      // In content, tabs and line feeds stand as they are; a carriage return has to become a line
      // feed. A CDATA section holds no references.
      plain = at.cdata || text.find_first_of("&\r") == std::string_view::npos;
      break;
    case NodeKind::Instruction:
      // The data begins after the white space that ends the target.
      while (!text.empty() && xml::isSpace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
      return text;
    case NodeKind::Comment:
      return text;
    default:
      return {};
  }
  if (plain) return text;
  const auto found = values_.find(node);
  if (found != values_.end()) return found->second;
  return values_.emplace(node, doc_.stringValue(node)).first->second;
}

// Neighbouring text nodes arise where character data meets a CDATA section: "a<![CDATA[b]]>c" is
// three nodes, of which the second and third continue the first and are reported as Merged.
bool SourceNavigator::continues(std::uint32_t node) const {
  const std::uint32_t before = doc_[node].prev;
  return doc_[node].kind == NodeKind::Text && before != source::kNoNode &&
         doc_[before].kind == NodeKind::Text;
}

// The node's own kind is not tested, so this is to be asked of text nodes only.
bool SourceNavigator::pieces(std::uint32_t node) const {
  const std::uint32_t after = doc_[node].next;
  return after != source::kNoNode && doc_[after].kind == NodeKind::Text;
}

std::string SourceNavigator::written(std::uint32_t node) const {
  if (!pieces(node)) return doc_.utf8(doc_[node].inner);
  // The raw characters need a map apart from values_, which holds the decoded form under the same
  // node number.
  return std::string(
      joined(node, raws_, [&](std::uint32_t piece) { return doc_.utf8(doc_[piece].inner); }));
}

// Joins from the given node forward, so it must be the first piece to yield the whole text. For
// "a&amp;" followed by a CDATA section "b", value gives "a&b" and written gives "a&amp;b".
template <class Piece>
std::string_view SourceNavigator::joined(std::uint32_t node,
                                         std::unordered_map<std::uint32_t, std::string> &kept,
                                         Piece piece) const {
  const auto found = kept.find(node);
  if (found != kept.end()) return found->second;
  std::string all;
  for (std::uint32_t at = node; at != source::kNoNode && doc_[at].kind == NodeKind::Text;
       at = doc_[at].next)
    all += piece(at);
  return kept.emplace(node, std::move(all)).first->second;
}

std::span<const xpath::Declaration> SourceNavigator::declarations(std::uint32_t element) const {
  declarations_.clear();
  if (doc_[element].kind != NodeKind::Element) return {};
  // Attribute and namespace nodes directly follow their element, so they are numbered from element
  // + 1 to element + attributes.
  for (std::uint32_t i = 1; i <= doc_[element].attributes; ++i) {
    const std::uint32_t node = element + i;
    if (doc_[node].kind != NodeKind::Namespace) continue;
    const std::string_view name = utf8(doc_[node].name, names_, node);
    // Six is the length of "xmlns:", so "xmlns:p" gives "p", while "xmlns", with 5 characters,
    // gives the empty prefix of the default namespace.
    declarations_.push_back({name.size() > 6 ? name.substr(6) : std::string_view(), value(node)});
  }
  return declarations_;
}

// Copies the strings, so the result does not depend on declarations_ being refilled later. An
// xmlns="" binds nothing and is left out.
std::vector<std::pair<std::string, std::string>> SourceNavigator::rootNamespaces() const {
  std::vector<std::pair<std::string, std::string>> found;
  if (doc_.root() == source::kNoNode) return found;
  for (const xpath::Declaration &declaration : declarations(doc_.root())) {
    if (!declaration.uri.empty()) found.emplace_back(declaration.prefix, declaration.uri);
  }
  return found;
}

}  // namespace kx::tool
