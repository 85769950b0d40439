#include "edit/read_back.hpp"

#include "base/work_array.hpp"
#include "nodes/values.hpp"
#include "parse/content_text.hpp"
#include "parse/dialect.hpp"
#include "parse/document_input.hpp"
#include "parse/name_matcher.hpp"
#include "parse/parse_document.hpp"
#include "parse/scanner.hpp"
#include "xmlchars/xml_chars.hpp"

namespace kx::tool {

namespace {

using Unit = unsigned char;
using Piece = Span<Unit>;

// Whether a string of the tree equals the one the library makes of the
// pieces: an empty text is a record without data, any other its bytes.
bool samePieces(const XML_STRING *string, const Piece *pieces, std::size_t count) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < count; ++i) units += pieces[i].size();
  if (units == 0) return !string || !string->Data;
  if (!string || !string->Data || string->Encoding == XML_ENC_WCHAR) return false;
  const auto *at = static_cast<const Unit *>(string->Data);
  for (std::size_t i = 0; i < count; ++i) {
    // The pieces hold no zero unit, so the string's end stops the loop and
    // nothing past it is read.
    for (const Unit *p = pieces[i].b; p < pieces[i].e; ++p, ++at)
      if (*at != *p) return false;
  }
  return *at == 0;
}

bool piecesHoldText(const Piece *pieces, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    for (const Unit *p = pieces[i].b; p < pieces[i].e; ++p)
      if (!xml::isSpace(*p)) return true;
  }
  return false;
}

// The scanner's sink: the tree builder's reading, with the matcher it
// answers from, but each element compared where the builder would make it.
class Comparer {
 public:
  Comparer() : matcher_(kVersion2Dialect.nestSameName) {
    static_assert(ScannerSink<Comparer, Unit>);
  }

  bool document(Scanner<Unit> &scanner, const StartTag<Unit> &rootTag, const XML_NODE2 *root) {
    if (!sameTag(root, rootTag)) return false;
    if (rootTag.selfClosing) return closedEmpty(root);
    if (!open(root, rootTag.name)) return false;
    // The root's end tag stops the scan; the text running out first leaves it given up.
    return scanner.content(rootTag.end, *this) == Answer::kStop && stack_.empty();
  }

  // An element's blank pieces are kept while few: when every piece is
  // blank the comparison does not look at them, so past that many they
  // are only counted. Text after dropped ones is left to a whole reading.
  Answer text(const Unit *b, const Unit *e) {
    Open &top = stack_.back();
    if (!top.text) {
      const Piece piece{b, e};
      if (!piecesHoldText(&piece, 1)) {
        if (pieces_.size() - top.pieces < kKeptBlanks) return push(piece);
        top.dropped = true;
        return Answer::kContinue;
      }
      if (top.dropped) return Answer::kFail;
      top.text = true;
    }
    return push({b, e});
  }

  Answer startTag(const StartTag<Unit> &tag) {
    Open &parent = stack_.back();
    const XML_NODE2 *node = parent.next;
    if (!node || !sameTag(node, tag)) return Answer::kFail;
    parent.next = node->Next;
    if (tag.selfClosing) return closedEmpty(node) ? Answer::kContinue : Answer::kFail;
    return open(node, tag.name) ? Answer::kContinue : Answer::kFail;
  }

  bool closesOpen(const EndTag<Unit> &tag) {
    return matcher_.endCloses(stack_.back().entry, tag.name);
  }
  bool watch(const EndTag<Unit> &tag) { return matcher_.watchName(tag.name); }
  std::uint64_t generation() const { return matcher_.generation(); }

  Answer endTag(const EndTag<Unit> &tag) {
    const Open &top = stack_.back();
    const std::int32_t entry =
        sameText(matcher_.name(top.entry), tag.name) ? top.entry : matcher_.find(tag.name);
    if (entry == kNone) return Answer::kContinue;  // no start tag of that name waits: skipped
    const std::int32_t depth = matcher_.end(entry);
    if (depth == kNone) return Answer::kContinue;
    // An end tag that closes an element below the top gives up those above it.
    if (static_cast<std::size_t>(depth) != stack_.size() - 1) return Answer::kFail;
    std::size_t first = 0;
    Piece *pieces = pieces_.data() + top.pieces;
    const std::size_t count = trimPieces(pieces, pieces_.size() - top.pieces, &first);
    const XML_STRING *content = top.node->Content;
    const bool same = top.text ? samePieces(content, pieces + first, count) : !holdsText(content);
    if (!same || top.next) return Answer::kFail;
    pieces_.truncate(top.pieces);
    stack_.pop();
    return stack_.empty() ? Answer::kStop : Answer::kContinue;
  }

 private:
  struct Open {
    const XML_NODE2 *node;
    const XML_NODE2 *next;  // its child the next start tag must be
    std::size_t pieces;     // where its text begins on the stack of pieces
    std::int32_t entry;     // its name's entry in the matcher
    bool text = false;      // a piece that is not blank came
    bool dropped = false;   // blank pieces went uncounted
  };
  static constexpr std::size_t kKeptBlanks = 64;

  Answer push(Piece piece) { return pieces_.push(piece) ? Answer::kContinue : Answer::kFail; }

  static bool sameTag(const XML_NODE2 *node, const StartTag<Unit> &tag) {
    if (tag.attributeOverflow || !samePieces(node->Name, &tag.name, 1)) return false;
    const XML_ATTRIBUTE2 *a = node->Attributes;
    if (tag.attributesValid) {
      for (const AttributeSpan<Unit> *s = tag.attributes.b; s < tag.attributes.e; ++s, a = a->Next)
        if (!a || !samePieces(a->Name, &s->name, 1) || !samePieces(a->Value, &s->value, 1))
          return false;
    }
    return !a;
  }

  // An empty-element tag makes an element without text or children.
  static bool closedEmpty(const XML_NODE2 *node) {
    return !node->Children && !holdsText(node->Content);
  }

  bool open(const XML_NODE2 *node, Span<Unit> name) {
    const std::int32_t entry = matcher_.intern(name);
    if (entry == kNone) return false;
    if (matcher_.wait(entry, static_cast<std::int32_t>(stack_.size())) == kNone) return false;
    return stack_.push({node, node->Children, pieces_.size(), entry, false, false});
  }

  NameMatcher<Unit> matcher_;
  WorkArray<Open> stack_;
  WorkArray<Piece> pieces_;
};

}  // namespace

bool readsBackAs(const XML_STRING &text, const XML_NODE2 *expected) {
  if (text.Encoding != XML_ENC_UTF8 || !text.Data || !expected) return false;
  DocumentText prepared;
  if (prepareDocument(text, prepared) != Status::kOk || !prepared.bytes) return false;
  const Span<Unit> whole{prepared.bytes, prepared.bytes + prepared.length};
  const Unit *from = afterDeclaration(whole);
  if (!from) return false;
  Scanner<Unit> scanner(whole.b, whole.e, kVersion2Dialect.commentsAreText);
  StartTag<Unit> rootTag;
  if (!scanner.firstElement(from, rootTag)) return false;
  Comparer comparer;
  return comparer.document(scanner, rootTag, expected);
}

}  // namespace kx::tool
