// The document as written: every node the file holds, in document order,
// with where it lies in the file's own bytes. The library's tree has no
// comments, processing instructions or layout; this model has them, and
// links each element and attribute to the record the library made of it,
// so that an edit chosen on the tree can be made on the bytes.
//
// Nodes live in one flat array (no object per node): the document node is
// node 0, and an element's attribute and namespace nodes follow it
// directly, before its children. Links are indices; kNoNode is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KestXMLDrv.h"
#include "source/text_map.hpp"

namespace kx::tool::source {

// The most characters (UTF-8 bytes) one entity reference may expand to; a
// larger expansion is kept as written, so that entities that refer to each
// other many times over cost no more than this for each reference.
inline constexpr std::size_t kExpansionLimit = std::size_t{64} << 10;
// What the document's references may add to its size in all: past this,
// every reference to the internal subset's entities is kept as written, so
// that a string-value of the whole document stays in proportion to it.
inline constexpr std::size_t kExpansionBudget = std::size_t{16} << 20;

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = UINT32_MAX;

enum class NodeKind : std::uint8_t {
  Document,
  Element,
  Attribute,
  Namespace,  // xmlns or xmlns:p, kept apart from the attributes
  Text,       // character data, white space only included; or one CDATA section
  Comment,
  Instruction,
};

// What stands directly in an element's content, beside its child elements.
enum ContentParts : std::uint8_t {
  kHasText = 1,          // character data other than white space
  kHasCdata = 2,         // a CDATA section
  kHasSeveralCdata = 4,  // more than one
  kHasComment = 8,
  kHasInstruction = 16,
  kHasBlanks = 32,  // character data of white space only
};

// A span as a node stores it: the file is below 4 GiB (a larger one is not
// read as written).
struct StoredSpan {
  std::uint32_t begin = 0, end = 0;
  StoredSpan() = default;
  StoredSpan(std::size_t b, std::size_t e)
      : begin(static_cast<std::uint32_t>(b)), end(static_cast<std::uint32_t>(e)) {}
  StoredSpan(ByteSpan s) : StoredSpan(s.begin, s.end) {}
  operator ByteSpan() const { return {begin, end}; }
  std::size_t size() const { return end - begin; }
  bool empty() const { return begin == end; }
};

// Millions of these make a large document's model: the flags share a byte,
// so that a node takes 64 bytes.
struct SourceNode {
  NodeKind kind = NodeKind::Document;
  char quote = 0;            // Attribute, Namespace: '"' or '\''
  std::uint8_t content = 0;  // Element: ContentParts of its content
  bool cdata : 1 = false;    // Text: a CDATA section (span holds its markers, inner its characters)
  bool selfClosing : 1 = false;
  bool tagRead : 1 =
      true;  // Element: false when the library read the start tag's attributes as none
  NodeId parent = kNoNode, prev = kNoNode, next = kNoNode;
  NodeId firstChild = kNoNode, lastChild = kNoNode;  // elements, text, comments, instructions
  std::uint32_t attributes = 0;  // Element: attribute and namespace nodes, from this node + 1
  // Element: '<' to the end of its end tag (of the tag itself when empty);
  // Attribute: its name to its closing quote; Text: its bytes (a CDATA
  // section with "<![CDATA[" and "]]>"); Comment: "<!--" to "-->";
  // Instruction: "<?" to "?>". Document: the whole file.
  StoredSpan span;
  // Element, Attribute, Namespace: the name; Instruction: the target.
  StoredSpan name;
  // Element: its content (after its start tag to its end tag; empty for
  // "<a/>", at the '/'); Attribute: the value between the quotes; CDATA:
  // its characters; Comment: its text; Instruction: what follows the target.
  StoredSpan inner;
  // Element: where its start tag ends (after '>').
  std::uint32_t startTagEnd = 0;
  union {
    XML_NODE2 *element;         // Element: the library's record of it
    XML_ATTRIBUTE2 *attribute;  // Attribute, Namespace
  } record{nullptr};
};
static_assert(sizeof(SourceNode) == 64);

// A tokenized attribute's value: spaces stripped at both ends, each run of
// them inside made one (other white space came from character references).
std::string collapseSpaces(std::string_view value);

class SourceDocument {
 public:
  const std::vector<SourceNode> &nodes() const { return nodes_; }
  const SourceNode &operator[](NodeId id) const { return nodes_[id]; }
  std::size_t size() const { return nodes_.size(); }
  NodeId root() const { return root_; }

  // The file's bytes, and how they map onto the decoded UTF-8 text.
  const TextMap &text() const { return text_; }
  std::string_view bytes(ByteSpan span) const { return text_.input(span); }
  // A span's characters as UTF-8 (the file's encoding decoded).
  std::string utf8(ByteSpan span) const { return text_.utf8(text_.text(span)); }

  // The string-value of a node as an XPath engine reads it: the characters
  // of the text below it, with the predefined entities, character
  // references and the internal subset's entities decoded and a CDATA
  // section taken as its characters; an attribute's value normalised as for
  // CDATA-type attributes. A reference to an entity that is undeclared,
  // external, refers to itself or expands past kExpansionLimit is kept as
  // written (every one, when they add up past kExpansionBudget).
  std::string stringValue(NodeId id) const;
  // Characters as written (UTF-8) with their references decoded, as a
  // text's or (attribute) an attribute value's.
  std::string decoded(std::string_view text, bool attribute) const {
    std::string out;
    appendDecoded(out, text, attribute);
    return out;
  }
  // What a reference to a general entity of the internal subset stands
  // for in content (its character data) or in an attribute value
  // (attribute: its white space made spaces), the references inside it
  // expanded; none when it is kept as written.
  std::optional<std::string> resolveEntity(std::string_view name, bool attribute) const;
  // Whether the element's attribute (names as written, UTF-8) is of type ID
  // (xml:id, or declared so in the internal subset), or is declared of any
  // type but CDATA (tokenized), which has its value's spaces collapsed
  // (collapseSpaces).
  bool isId(std::string_view element, std::string_view attribute) const;
  bool tokenized(std::string_view element, std::string_view attribute) const;
  // Whether any attribute is declared: else none is tokenized.
  bool declaresAttributes() const;

  // What the internal subset declares (kept apart, in source_document.cpp).
  struct Declared;

  // Elements in document order (their node ids).
  const std::vector<NodeId> &elements() const { return elements_; }

  // The first place where the library's tree and this model part ways
  // (an element without its end tag, a start tag read as having no
  // attributes): npos when there is none.
  std::size_t irregularAt() const { return irregularAt_; }
  // Where a comment opener inside a CDATA section, a processing
  // instruction or a tag was removed with the rest of that comment.
  std::size_t swallowedAt() const { return swallowedAt_; }

  // The prolog after the declaration, up to the root's '<', and the epilog
  // after the root, in the file's bytes.
  ByteSpan declaration() const { return declaration_; }
  ByteSpan prolog() const { return prolog_; }
  ByteSpan epilog() const { return epilog_; }

 private:
  friend class SourceBuilder;
  void appendDecoded(std::string &out, std::string_view text, bool attribute) const;
  bool expand(std::string &out, std::string_view name, bool attribute) const;
  std::size_t expansions(const Declared &declared) const;
  // Reads the declarations of the DOCTYPE at doctype_ (up to the root).
  void readSubset();
  std::vector<SourceNode> nodes_;
  std::vector<NodeId> elements_;
  NodeId root_ = kNoNode;
  TextMap text_;
  std::size_t irregularAt_ = std::string_view::npos;
  std::size_t swallowedAt_ = std::string_view::npos;
  ByteSpan declaration_, prolog_, epilog_;
  std::size_t doctype_ = std::string_view::npos;  // where the DOCTYPE begins
  std::shared_ptr<const Declared> declared_;      // none without an internal subset
};

}  // namespace kx::tool::source
