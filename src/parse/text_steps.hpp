// The parsers' exported steps, written once over the scanning unit and the
// tree form: the version-2 steps run them on wchar_t text for XML_NODE2,
// the legacy steps on 8-bit text for XML_NODE. Each step asks the same
// scanner, queries and builder the whole parse uses, so it finds exactly
// what the parser would. Text handed out is a plain block of Out units.
#pragma once

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <type_traits>

#include "parse/content_text.hpp"
#include "parse/dialect.hpp"
#include "parse/scanner.hpp"
#include "parse/text_queries.hpp"
#include "parse/tree_builder.hpp"
#include "text/string_factory.hpp"

namespace kx {

inline Span<unsigned char> wholeText(const char *text) noexcept {
  auto p = reinterpret_cast<const unsigned char *>(text);
  return {p, p + strlen(text)};
}
inline Span<wchar_t> wholeText(const wchar_t *text) noexcept { return {text, text + wcslen(text)}; }

// The scanning unit of an interface's character type.
template <class Out>
using UnitOf = std::conditional_t<sizeof(Out) == 1, unsigned char, wchar_t>;

template <class Out>
Out *nameOfFirstElement(const Out *text, Dialect dialect) noexcept {
  if (!text) return nullptr;
  const auto whole = wholeText(text);
  Scanner<UnitOf<Out>> scanner(whole.b, whole.e, dialect.commentsAreText);
  StartTag<UnitOf<Out>> tag;
  if (!scanner.firstElement(whole.b, tag)) return nullptr;
  return newPlainText<Out>(&tag.name, 1);
}

template <class Out, class Tree>
typename Tree::Attribute *attributesOf(const Out *text, const Out *name, Dialect dialect,
                                       const Tree &tree) noexcept {
  if (!text || !name) return nullptr;
  const auto whole = wholeText(text);
  Scanner<UnitOf<Out>> scanner(whole.b, whole.e, dialect.commentsAreText);
  FirstStartTag<UnitOf<Out>> first{{}, wholeText(name)};
  scanner.content(whole.b, first);
  if (!first.found || !first.tag.attributesValid || first.tag.attributeOverflow) return nullptr;
  typename Tree::Attribute *list = nullptr;
  if (!attachAttributes(tree, first.tag.attributes, &list)) {
    tree.release(list);
    return nullptr;
  }
  return list;
}

// The raw content (CDATA sections and comments intact) of the first element
// of the name, trimmed; NULL for an empty-element tag or one without end tag.
template <class Out>
Out *contentsOf(const Out *text, const Out *name, Dialect dialect) noexcept {
  if (!text || !name) return nullptr;
  const auto whole = wholeText(text);
  Scanner<UnitOf<Out>> scanner(whole.b, whole.e, dialect.commentsAreText);
  const auto element = findElement(scanner, wholeText(name), dialect.nestSameName);
  if (!element.closed) return nullptr;
  const auto content = trimSpan(Span<UnitOf<Out>>{element.start.end, element.end.lt});
  return newPlainText<Out>(&content, 1);
}

// A new text of what stands before and after a cut-out element, trimmed.
template <class Out, class Unit>
Out *joinedOutside(Span<Unit> before, Span<Unit> after) noexcept {
  Span<Unit> pieces[2] = {before, after};
  size_t first;
  const size_t count = trimPieces(pieces, 2, &first);
  return newPlainText<Out>(pieces + first, count);
}

// As contentsOf, and the text becomes what stood before and after the
// element, trimmed. An empty-element tag is cut out too (the result is
// NULL); an element without end tag leaves the text as it was.
template <class Out>
Out *cutElement(Out **text, const Out *name, Dialect dialect) noexcept {
  using Unit = UnitOf<Out>;
  if (!text || !*text || !name) return nullptr;
  const auto whole = wholeText(*text);
  Scanner<Unit> scanner(whole.b, whole.e, dialect.commentsAreText);
  const auto element = findElement(scanner, wholeText(name), dialect.nestSameName);
  if (!element.found || (!element.start.selfClosing && !element.closed)) return nullptr;
  const Span<Unit> before{whole.b, element.start.lt};
  if (element.start.selfClosing) {
    if (Out *rest = joinedOutside<Out>(before, Span<Unit>{element.start.end, whole.e})) {
      ::free(*text);
      *text = rest;
    }
    return nullptr;
  }
  const Span<Unit> span = trimSpan(Span<Unit>{element.start.end, element.end.lt});
  Owned<Out> content(newPlainText<Out>(&span, 1));
  if (!content) return nullptr;
  Out *rest = joinedOutside<Out>(before, Span<Unit>{element.end.end, whole.e});
  if (!rest) return nullptr;
  ::free(*text);
  *text = rest;
  return content.release();
}

// Every element of the text, as siblings under parent; the text becomes
// what stands outside them, as a content is made of it.
template <class Out, class Tree>
typename Tree::Node *elementsOf(Out **text, typename Tree::Node *parent, Dialect dialect,
                                const Tree &tree) noexcept {
  using Unit = UnitOf<Out>;
  if (!text || !*text || !**text) return nullptr;
  const auto whole = wholeText(*text);
  Scanner<Unit> scanner(whole.b, whole.e, dialect.commentsAreText);
  TreeBuilder<Unit, Tree> builder(tree, dialect.nestSameName);
  typename Tree::Node *first;
  WorkArray<Span<Unit>> *outside;
  if (!builder.content(scanner, whole.b, parent, &first, &outside)) return nullptr;
  size_t from;
  const size_t count = trimPieces(outside->data(), outside->size(), &from);
  Out *rest = newPlainText<Out>(outside->data() + from, count);
  if (!rest) {
    if (first) tree.release(first);
    return nullptr;
  }
  ::free(*text);
  *text = rest;
  return first;
}

}  // namespace kx
