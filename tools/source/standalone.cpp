#include "source/standalone.hpp"

#include <algorithm>

namespace kx::tool::source {

namespace {

// Spans of nodes that have none stay {0, 0}; the others are compared by
// their distance from their element's '<'.
bool sameSpan(StoredSpan a, std::uint32_t aBase, StoredSpan b, std::uint32_t bBase) {
  if (a.begin == 0 && a.end == 0) return b.begin == 0 && b.end == 0;
  return a.begin - aBase == b.begin - bBase && a.end - aBase == b.end - bBase;
}

// The node as its start tag reads it: what does not depend on its content.
bool sameTagNode(const SourceNode &a, std::uint32_t aBase, const SourceNode &b,
                 std::uint32_t bBase) {
  return a.kind == b.kind && a.cdata == b.cdata && a.quote == b.quote &&
         a.attributes == b.attributes && a.selfClosing == b.selfClosing && a.tagRead == b.tagRead &&
         sameSpan(a.name, aBase, b.name, bBase) &&
         (a.kind != NodeKind::Element || a.startTagEnd - aBase == b.startTagEnd - bBase);
}

// An element's start tag and its attribute nodes, read alike.
bool sameStartTag(const SourceDocument &whole, NodeId a, const SourceDocument &part, NodeId b) {
  const std::uint32_t aBase = whole[a].span.begin, bBase = part[b].span.begin;
  if (!sameTagNode(whole[a], aBase, part[b], bBase)) return false;
  for (NodeId i = 1; i <= whole[a].attributes; ++i) {
    const SourceNode &x = whole[a + i], &y = part[b + i];
    if (!sameTagNode(x, aBase, y, bBase) || !sameSpan(x.span, aBase, y.span, bBase) ||
        !sameSpan(x.inner, aBase, y.inner, bBase))
      return false;
  }
  return true;
}

}  // namespace

std::optional<Standalone> standaloneText(const SourceDocument &source, const Document &document,
                                         NodeId element) {
  const TextMap &map = source.text();
  if (!map.direct()) return std::nullopt;
  // An element deep in its document, or below large start tags, is left to
  // the whole tree: lifting it would cost as much as its ancestors' tags,
  // and a few such lifts the whole document's time.
  constexpr std::size_t kDeepest = 256, kLargest = 64 << 10;
  Standalone lifted;
  lifted.element = element;
  std::size_t tags = 0;
  for (NodeId up = source[element].parent; up != kNoNode && source[up].kind == NodeKind::Element;
       up = source[up].parent) {
    tags += source[up].startTagEnd - source[up].span.begin;
    if (lifted.ancestors.size() == kDeepest || tags > kLargest) return std::nullopt;
    lifted.ancestors.push_back(up);
  }
  std::reverse(lifted.ancestors.begin(), lifted.ancestors.end());
  std::string &text = lifted.text;
  text = document.bytes().substr(0, document.addedSize() + map.toText(source.declaration().end));
  for (const NodeId up : lifted.ancestors)
    text += map.text({source[up].span.begin, source[up].startTagEnd});
  text += map.text(source[element].span);
  for (auto up = lifted.ancestors.rbegin(); up != lifted.ancestors.rend(); ++up) {
    text += "</";
    text += map.text(source[*up].name);
    text += '>';
  }
  return lifted;
}

bool readsAlike(const SourceDocument &whole, const Standalone &lifted, const SourceDocument &part) {
  const std::vector<NodeId> &elements = part.elements();
  const std::size_t around = lifted.ancestors.size();
  if (elements.size() <= around) return false;
  for (std::size_t i = 0; i < around; ++i) {
    if (!sameStartTag(whole, lifted.ancestors[i], part, elements[i])) return false;
  }
  const NodeId element = lifted.element, partElement = elements[around];
  const std::size_t count = part.size() - partElement;
  if (element + count > whole.size()) return false;
  // Nothing of the element's may follow in the whole document.
  if (element + count < whole.size() &&
      whole[static_cast<NodeId>(element + count)].span.begin < whole[element].span.end)
    return false;
  const std::uint32_t base = whole[element].span.begin, partBase = part[partElement].span.begin;
  for (std::size_t i = 0; i < count; ++i) {
    const SourceNode &a = whole[static_cast<NodeId>(element + i)];
    const SourceNode &b = part[static_cast<NodeId>(partElement + i)];
    if (!sameTagNode(a, base, b, partBase) || a.content != b.content ||
        !sameSpan(a.span, base, b.span, partBase) || !sameSpan(a.inner, base, b.inner, partBase))
      return false;
    if (i > 0 && a.parent - element != b.parent - partElement) return false;
  }
  return true;
}

}  // namespace kx::tool::source
