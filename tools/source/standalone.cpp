#include "source/standalone.hpp"

#include <vector>

namespace kx::tool::source {

namespace {

bool declaresNamespaces(const SourceDocument &source, NodeId element) {
  for (NodeId i = 1; i <= source[element].attributes; ++i) {
    if (source[element + i].kind == NodeKind::Namespace) return true;
  }
  return false;
}

// Spans of nodes that have none stay {0, 0}; the others are compared by
// their distance from the element's '<'.
bool sameSpan(StoredSpan a, std::uint32_t aBase, StoredSpan b, std::uint32_t bBase) {
  if (a.begin == 0 && a.end == 0) return b.begin == 0 && b.end == 0;
  return a.begin - aBase == b.begin - bBase && a.end - aBase == b.end - bBase;
}

}  // namespace

std::optional<Standalone> standaloneText(const SourceDocument &source, const Document &document,
                                         NodeId element) {
  const TextMap &map = source.text();
  if (!map.direct()) return std::nullopt;
  // An element deep in its document is left to the whole tree: lifting it
  // would cost its depth, and a few such lifts the whole document's time.
  constexpr std::size_t kDeepest = 256;
  std::vector<NodeId> wrappers;
  std::size_t depth = 0;
  for (NodeId up = source[element].parent; up != kNoNode && source[up].kind == NodeKind::Element;
       up = source[up].parent) {
    if (++depth > kDeepest) return std::nullopt;
    if (declaresNamespaces(source, up)) wrappers.push_back(up);
  }
  Standalone lifted;
  lifted.wrappers = wrappers.size();
  std::string &text = lifted.text;
  text = document.bytes().substr(0, document.addedSize() + map.toText(source.declaration().end));
  for (auto at = wrappers.rbegin(); at != wrappers.rend(); ++at) {
    text += '<';
    text += map.text(source[*at].name);
    for (NodeId i = 1; i <= source[*at].attributes; ++i) {
      if (source[*at + i].kind != NodeKind::Namespace) continue;
      text += ' ';
      text += map.text(source[*at + i].span);
    }
    text += '>';
  }
  text += map.text(source[element].span);
  for (const NodeId up : wrappers) {
    text += "</";
    text += map.text(source[up].name);
    text += '>';
  }
  return lifted;
}

bool readsAlike(const SourceDocument &whole, NodeId element, const SourceDocument &part,
                NodeId partElement) {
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
    if (a.kind != b.kind || a.cdata != b.cdata || a.quote != b.quote || a.content != b.content ||
        a.attributes != b.attributes || a.selfClosing != b.selfClosing || a.tagRead != b.tagRead ||
        !sameSpan(a.span, base, b.span, partBase) || !sameSpan(a.name, base, b.name, partBase) ||
        !sameSpan(a.inner, base, b.inner, partBase))
      return false;
    if (a.kind == NodeKind::Element && a.startTagEnd - base != b.startTagEnd - partBase)
      return false;
    if (i > 0 && a.parent - element != b.parent - partElement) return false;
  }
  return true;
}

}  // namespace kx::tool::source
