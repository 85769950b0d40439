// The parser's steps, exported on wchar_t text with their own contracts:
// each asks the one engine (scanner, builder, queries) about the text it is
// given, so every step finds exactly what the parser would.
#include <stdlib.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "engine/comment_removal.hpp"
#include "engine/content_text.hpp"
#include "engine/text_queries.hpp"
#include "engine/tree_builder.hpp"
#include "engine/version2_tree.hpp"

namespace kx {
namespace {

using WideSpan = Span<wchar_t>;

WideSpan wholeText(const wchar_t *text) noexcept { return {text, text + wcslen(text)}; }

Scanner<wchar_t> scannerOf(WideSpan text) noexcept { return Scanner<wchar_t>(text.b, text.e, kVersion2Dialect); }

// A new text of what stands before and after a cut-out element, trimmed.
wchar_t *joinedOutside(WideSpan before, WideSpan after) noexcept {
  WideSpan pieces[2] = {before, after};
  size_t first;
  const size_t count = trimPieces(pieces, 2, &first);
  return newPlainText<wchar_t>(pieces + first, count);
}

}  // namespace
}  // namespace kx

using kx::WideSpan;

extern "C" EFI_STATUS removeComments(wchar_t *Text, wchar_t **Out) noexcept {
  if (!Out) return EFI_INVALID_PARAMETER;
  *Out = nullptr;
  if (!Text || !*Text) return EFI_INVALID_PARAMETER;
  size_t length;
  const kx::CommentsRemoved result = kx::removeCommentsFrom(Text, wcslen(Text), Text, &length);
  Text[length] = 0;
  if (result != kx::CommentsRemoved::kDone) return EFI_INVALID_PARAMETER;
  *Out = Text;
  return EFI_SUCCESS;
}

extern "C" uint32_t isXML2(const wchar_t *Text) noexcept {
  return Text && wcsncmp(Text, L"<?xml", 5) == 0 && wcschr(Text, L'>') ? 1 : 0;
}

// Blanks the markers of the first CDATA section and the "<", ">" and "/"
// of its body; the length stays.
extern "C" void replaceCDATAMarkers2(wchar_t *Text) noexcept {
  if (!Text) return;
  wchar_t *marker = wcsstr(Text, L"<![CDATA");
  if (!marker) return;
  wchar_t *bracket = wcschr(marker + 3, L'[');
  if (!bracket) return;
  for (wchar_t *p = marker; p <= bracket; ++p) *p = L' ';
  wchar_t *close = wcsstr(marker + 3, L"]]>");
  if (!close) return;
  for (wchar_t *p = bracket + 1; p < close; ++p)
    if (*p == L'<' || *p == L'>' || *p == L'/') *p = L' ';
  close[0] = close[1] = close[2] = L' ';
}

extern "C" wchar_t *getNodeName2(const wchar_t *Text) noexcept {
  if (!Text) return nullptr;
  kx::Scanner<wchar_t> scanner = kx::scannerOf(kx::wholeText(Text));
  kx::StartTag<wchar_t> tag;
  if (!scanner.firstElement(Text, tag)) return nullptr;
  return kx::newPlainText<wchar_t>(&tag.name, 1);
}

extern "C" XML_ATTRIBUTE2 *getNodeAttributes2(const wchar_t *Text, const wchar_t *Name, uint32_t Encoding) noexcept {
  if (!Text || !Name) return nullptr;
  kx::Scanner<wchar_t> scanner = kx::scannerOf(kx::wholeText(Text));
  kx::FirstStartTag<wchar_t> first{kx::wholeText(Name)};
  scanner.content(Text, first);
  if (!first.found || !first.tag.attributesValid || scanner.attributeOverflow()) return nullptr;
  const kx::Version2Tree tree{Encoding};
  XML_ATTRIBUTE2 *list = nullptr;
  if (!kx::attachAttributes(tree, scanner.attributes(), &list)) {
    tree.release(list);
    return nullptr;
  }
  return list;
}

// The raw content (CDATA sections intact) of the first element of the name,
// trimmed; NULL for an empty-element tag or one that no end tag balances.
extern "C" wchar_t *getNodeContents2(const wchar_t *Text, const wchar_t *Name) noexcept {
  if (!Text || !Name) return nullptr;
  kx::Scanner<wchar_t> scanner = kx::scannerOf(kx::wholeText(Text));
  const kx::ElementSpan<wchar_t> element = kx::findElement(scanner, kx::wholeText(Name));
  if (!element.closed) return nullptr;
  const WideSpan content = kx::trimSpan(WideSpan{element.start.end, element.end.lt});
  return kx::newPlainText<wchar_t>(&content, 1);
}

// As getNodeContents2, and the text becomes what stood before and after the
// element, trimmed. An empty-element tag is cut out too (the result is
// NULL); an element without end tag leaves the text as it was.
extern "C" wchar_t *getAndCleanNodeContents2(wchar_t **Text, const wchar_t *Name) noexcept {
  if (!Text || !*Text || !Name) return nullptr;
  const WideSpan text = kx::wholeText(*Text);
  kx::Scanner<wchar_t> scanner = kx::scannerOf(text);
  const kx::ElementSpan<wchar_t> element = kx::findElement(scanner, kx::wholeText(Name));
  if (!element.found || (!element.start.selfClosing && !element.closed)) return nullptr;
  const WideSpan before{text.b, element.start.lt};
  if (element.start.selfClosing) {
    wchar_t *rest = kx::joinedOutside(before, {element.start.end, text.e});
    if (rest) {
      ::free(*Text);
      *Text = rest;
    }
    return nullptr;
  }
  const WideSpan span = kx::trimSpan(WideSpan{element.start.end, element.end.lt});
  kx::Owned<wchar_t> content(kx::newPlainText<wchar_t>(&span, 1));
  if (!content) return nullptr;
  wchar_t *rest = kx::joinedOutside(before, {element.end.end, text.e});
  if (!rest) return nullptr;
  ::free(*Text);
  *Text = rest;
  return content.release();
}

// Every element of the text, as siblings under Parent; the text becomes
// what stands outside them, as a Content is made of it.
extern "C" XML_NODE2 *getNodeList2(wchar_t **Text, XML_NODE2 *Parent, uint32_t Encoding) noexcept {
  if (!Text || !*Text || !**Text) return nullptr;
  const WideSpan text = kx::wholeText(*Text);
  kx::Scanner<wchar_t> scanner = kx::scannerOf(text);
  const kx::Version2Tree tree{Encoding};
  kx::TreeBuilder<wchar_t, kx::Version2Tree> builder(scanner, tree);
  XML_NODE2 *first;
  kx::WorkArray<WideSpan> *outside;
  if (!builder.content(text.b, Parent, &first, &outside)) return nullptr;
  size_t from;
  const size_t count = kx::trimPieces(outside->data(), outside->size(), &from);
  wchar_t *rest = kx::newPlainText<wchar_t>(outside->data() + from, count);
  if (!rest) {
    if (first) tree.release(first);
    return nullptr;
  }
  ::free(*Text);
  *Text = rest;
  return first;
}
