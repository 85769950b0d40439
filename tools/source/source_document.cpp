/*
 * Reads what a document's internal subset declares, and turns characters as written into
 * string-values. readSubset measures the entities in both contexts, checks their total cost and
 * only then publishes the result in declared_; while that is null, lookups answer as if nothing
 * were declared. Values then pass through appendDecoded, which handles line ends and references
 * and hands entity names to expand. Because sizes are settled beforehand, expand can refuse a
 * reference before it writes any output.
 */
#include "source/source_document.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>

#include "check/checker.hpp"
#include "xmlchars/xml_chars.hpp"

namespace kx::tool::source {

using Entity = xmlcheck::Subset::Entity;
using Piece = xmlcheck::Subset::Piece;

// The internal subset as the checker read it, and the size each entity
// expands to, in content ([0]) and in an attribute value ([1]): past
// kExpansionLimit when too large or when it refers to itself.
struct SourceDocument::Declared {
  xmlcheck::Subset subset;
  // The keys are addresses of entries in subset.entities, so those entries must stay where they
  // are once measured. Lookups begin with find, which means that sizes left behind after the
  // entities are cleared are not reached.
  std::unordered_map<const Entity *, std::array<std::size_t, 2>> sizes;

  const Entity *find(std::string_view name) const {
    const auto found = subset.entities.find(name);
    return found == subset.entities.end() ? nullptr : &found->second;
  }
};

namespace {

constexpr std::size_t kTooLarge = kExpansionLimit + 1;

// Adds up to a ceiling: 65000 and 1000 give 65537, one past the limit, and a sum that has reached
// it stays there.
std::size_t plus(std::size_t a, std::size_t b) { return std::min(a + b, kTooLarge); }

const std::optional<std::vector<Piece>> &piecesOf(const Entity &entity, bool attribute) {
  return attribute ? entity.value : entity.content;
}

// Every entity's expanded size, each measured once (a depth-first walk on a
// stack of its own), so that no reference needs expanding to be refused.
void measure(SourceDocument::Declared &declared, bool attribute) {
  // kUnseen must be the zero value, since looking up an entity not yet in the map creates its
  // state as zero.
  enum State : std::uint8_t { kUnseen, kOpen, kDone };
  std::unordered_map<const Entity *, State> state;
  struct Step {
    const Entity *entity;
    std::size_t next, size;
  };
  std::vector<Step> stack;
  for (const auto &[name, first] : declared.subset.entities) {
    if (state[&first] != kUnseen) continue;
    state[&first] = kOpen;
    stack.push_back({&first, 0, 0});
    while (!stack.empty()) {
      // This reference is void once the stack grows or shrinks, which is why the branch that
      // pushes goes straight on to the next round.
      Step &step = stack.back();
      const auto &pieces = piecesOf(*step.entity, attribute);
      if (pieces && step.next < pieces->size() && step.size < kTooLarge) {
        // The position moves on before the reference is followed, so the entity resumes behind it
        // when the inner one is done. For a = "xx&b;" and b = "yyy", a reaches 2, b is measured as
        // 3, and a ends at 5.
        const Piece &piece = (*pieces)[step.next++];
        step.size = plus(step.size, piece.characters.size());
        if (piece.reference.empty()) continue;
        const Entity *target = declared.find(piece.reference);
        if (!target) {
          step.size = plus(step.size, piece.reference.size() + 2);  // kept as written
          continue;
        }
        State &seen = state[target];
        if (seen == kDone) {
          step.size = plus(step.size, declared.sizes[target][attribute]);
        } else if (seen == kOpen) {
          // If a refers to b and b to a, a walk from a finds a still open while it measures b.
          // That makes b too large, and b's size then makes a too large as well.
          step.size = kTooLarge;  // it refers to itself
        } else {
          seen = kOpen;
          stack.push_back({target, 0, 0});
        }
        continue;
      }
      // An entity with no pieces for this context cannot be expanded, so it counts as too large,
      // and so does whatever refers to it.
      const std::size_t size = pieces ? step.size : kTooLarge;
      state[step.entity] = kDone;
      // The size has to be recorded before the pop, as step lies on the stack.
      declared.sizes[step.entity][attribute] = size;
      stack.pop_back();
      if (!stack.empty()) stack.back().size = plus(stack.back().size, size);
    }
  }
}

std::optional<char32_t> predefined(std::string_view name) {
  if (name == "amp") return U'&';
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  return std::nullopt;
}

// The caller has seen the '#'. "#x41" is read in base 16 as 65. Missing digits, trailing
// characters, a number too big for 32 bits and a code point that XML does not allow each give
// none, and the reference then stays as written.
std::optional<char32_t> characterReference(std::string_view body) {
  const bool hex = body.starts_with("#x");
  const std::string_view digits = body.substr(hex ? 2 : 1);
  std::uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      !xml::isChar(value))
    return std::nullopt;
  return static_cast<char32_t>(value);
}

}  // namespace

// Needs doctype_, root_ and the end of the prolog to be set. declared_ is assigned last, so an
// early return leaves the document with no declarations at all.
void SourceDocument::readSubset() {
  if (doctype_ == std::string_view::npos || root_ == kNoNode) return;
  auto declared = std::make_shared<Declared>();
  // A subset that is not well-formed declares nothing here.
  if (xmlcheck::readSubset(utf8({doctype_, prolog_.end}), declared->subset)) return;
  measure(*declared, false);
  measure(*declared, true);
  // Both measures must come first, as the estimate reads both sizes of an entity. Past the budget
  // only the entities go: attribute types stay, so isId and tokenized keep working.
  if (expansions(*declared) > kExpansionBudget) declared->subset.entities.clear();
  if (declared->subset.entities.empty() && declared->subset.attributes.empty()) return;
  declared_ = std::move(declared);
}

// What every reference after the DOCTYPE to one of the entities would add,
// as far as it counts against the budget: a reference in a CDATA section or
// a comment counts too, which errs only towards keeping references.
std::size_t SourceDocument::expansions(const Declared &declared) const {
  if (declared.subset.entities.empty()) return 0;
  const std::string_view text = text_.text({prolog_.end, text_.inputSize()});
  std::size_t total = 0;
  for (std::size_t at = text.find('&'); at != text.npos; at = text.find('&', at + 1)) {
    // A name must reach its ';' before white space, a quote, markup or another '&'. In "a & b;"
    // the space comes first, so that '&' is passed over.
    const std::size_t end = text.find_first_of(";&<>\"' \t\r\n", at + 1);
    if (end == text.npos || text[end] != ';') continue;
    const std::string_view name = text.substr(at + 1, end - at - 1);
    // For 8-bit text the view is of a temporary string, so the lookup must finish within this
    // statement.
    const Entity *entity =
        declared.find(text_.eightBit() ? std::string_view(text_.utf8(name)) : name);
    if (!entity) continue;
    std::size_t added = 0;
    // The text does not tell here whether a reference stands in content or in an attribute, so the
    // larger size counts. A size past the limit adds nothing, since such a reference is not
    // expanded: sizes of 10 and 65537 add 10.
    for (const std::size_t size : declared.sizes.at(entity)) {
      if (size <= kExpansionLimit) added = std::max(added, size);
    }
    total += added;
    if (total > kExpansionBudget) break;
  }
  return total;
}

// Appends the whole expansion to out, or returns false with out untouched. An accepted size also
// proves that the walk ends, since an entity that refers to itself was measured as too large.
bool SourceDocument::expand(std::string &out, std::string_view name, bool attribute) const {
  if (!declared_) return false;
  const Entity *entity = declared_->find(name);
  if (!entity || declared_->sizes.at(entity)[attribute] > kExpansionLimit) return false;
  // Every entity below it is measured, hence declared and readable here.
  std::vector<std::pair<const std::vector<Piece> *, std::size_t>> stack{
      {&*piecesOf(*entity, attribute), 0}};
  while (!stack.empty()) {
    auto &[pieces, next] = stack.back();
    if (next == pieces->size()) {
      stack.pop_back();
      continue;
    }
    const Piece &piece = (*pieces)[next++];
    out += piece.characters;
    if (piece.reference.empty()) continue;
    if (const Entity *inner = declared_->find(piece.reference)) {
      // The push may move the stack, so pieces and next are not to be used after it; piece lies in
      // the entity's own list and is not affected.
      stack.push_back({&*piecesOf(*inner, attribute), 0});
    } else {
      out.append("&").append(piece.reference).append(";");
    }
  }
  return true;
}

// An entity declared as empty gives an empty string, which differs from none, the answer for a
// reference that is kept as written.
std::optional<std::string> SourceDocument::resolveEntity(std::string_view name,
                                                         bool attribute) const {
  std::string out;
  if (!expand(out, name, attribute)) return std::nullopt;
  return out;
}

namespace {

std::optional<xmlcheck::Subset::Type> typeOf(const xmlcheck::Subset &subset,
                                             std::string_view element, std::string_view attribute) {
  const auto found = subset.attributes.find(element);
  if (found == subset.attributes.end()) return std::nullopt;
  const auto type = found->second.find(attribute);
  if (type == found->second.end()) return std::nullopt;
  return type->second;
}

}  // namespace

bool SourceDocument::isId(std::string_view element, std::string_view attribute) const {
  // xml:id is an ID wherever it stands, declared or not.
  if (attribute == "xml:id") return true;
  // An undeclared attribute has no type, and an empty optional compares unequal to Id.
  return declared_ && typeOf(declared_->subset, element, attribute) == xmlcheck::Subset::Type::Id;
}

bool SourceDocument::tokenized(std::string_view element, std::string_view attribute) const {
  if (!declared_) return false;
  const auto type = typeOf(declared_->subset, element, attribute);
  return type && *type != xmlcheck::Subset::Type::Cdata;
}

bool SourceDocument::declaresAttributes() const {
  return declared_ && !declared_->subset.attributes.empty();
}

// "  a  b " becomes "a b": leading spaces find out empty, a repeated one finds a space already
// there, and at most one is left at the end to remove.
std::string collapseSpaces(std::string_view value) {
  std::string out;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] != ' ') {
      out.push_back(value[at]);
    } else if (!out.empty() && out.back() != ' ') {
      out.push_back(' ');
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Character data with its references decoded; an attribute value's white
// space characters each become a space, as for CDATA-type attributes.
void SourceDocument::appendDecoded(std::string &out, std::string_view text, bool attribute) const {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      const std::size_t semicolon = text.find(';', i + 1);
      if (semicolon != text.npos) {
        const std::string_view body = text.substr(i + 1, semicolon - i - 1);
        // The predefined names come before the subset's, so a declaration of "lt" in the document
        // does not change what it decodes to.
        std::optional<char32_t> one =
            body.starts_with('#') ? characterReference(body) : predefined(body);
        if (one) {
          // What a reference yields goes straight to the output and is not scanned again:
          // "&amp;lt;" becomes "&lt;", not "<", and "&#10;" in an attribute stays a line feed,
          // where one typed literally becomes a space.
          xml::encodeUtf8(*one, out);
          i = semicolon;
          continue;
        }
        if (expand(out, body, attribute)) {
          i = semicolon;
          continue;
        }
      }
    }
    if (attribute && (c == '\t' || c == '\n' || c == '\r')) {
      // A CR LF pair is one line end, read as one space.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back(' ');
      continue;
    }
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back('\n');
      continue;
    }
    // An '&' that starts no known reference arrives here and is copied; the characters after it
    // are then read as ordinary text.
    out.push_back(c);
  }
}

std::string SourceDocument::stringValue(NodeId id) const {
  const SourceNode &node = nodes_[id];
  std::string out;
  switch (node.kind) {
    case NodeKind::Attribute:
    case NodeKind::Namespace:
      appendDecoded(out, utf8(node.inner), true);
      if (node.kind == NodeKind::Attribute && declaresAttributes() &&
          tokenized(utf8(nodes_[node.parent].name), utf8(node.name)))
        return collapseSpaces(out);
      return out;
    case NodeKind::Text:
      if (node.cdata) return utf8(node.inner);
      appendDecoded(out, utf8(node.inner), false);
      return out;
    case NodeKind::Comment:
    case NodeKind::Instruction:
      return utf8(node.inner);
    case NodeKind::Element:
    case NodeKind::Document:
      break;
  }
  // The text nodes below it, in document order, on no stack but the links.
  for (NodeId n = node.firstChild; n != kNoNode;) {
    const SourceNode &at = nodes_[n];
    if (at.kind == NodeKind::Text) {
      if (at.cdata) {
        out += utf8(at.inner);
      } else {
        appendDecoded(out, utf8(at.inner), false);
      }
    }
    if (at.kind == NodeKind::Element && at.firstChild != kNoNode) {
      n = at.firstChild;
      continue;
    }
    while (n != kNoNode && nodes_[n].next == kNoNode) {
      n = nodes_[n].parent;
      // Tested after each climb, before a sibling is taken, so the walk does not run on into what
      // follows the starting node.
      if (n == id) return out;
    }
    if (n != kNoNode) n = nodes_[n].next;
  }
  return out;
}

}  // namespace kx::tool::source
