// The version-2 parser's steps, exported on wchar_t text with their own
// contracts, as adapters over the engine's shared steps.
#include <wchar.h>

#include "KestXMLDrv.h"
#include "abi/efi_status.hpp"
#include "parse/comment_removal.hpp"
#include "parse/parse_document.hpp"
#include "parse/text_steps.hpp"
#include "tree/version2_tree.hpp"

// Lets a caller run single stages of the version-2 parse on zero-terminated wchar_t text. Comment
// removal and CDATA blanking edit the caller's buffer in place, while the element steps hand their
// arguments to the shared code with the version-2 dialect fixed. The steps that build attributes
// or nodes also take the encoding for the tree's strings.
extern "C" EFI_STATUS removeComments(wchar_t *Text, wchar_t **Out) noexcept {
  if (!Out) return EFI_INVALID_PARAMETER;
  *Out = nullptr;
  // Out is already null at this point, so every error return from here on leaves the caller with
  // null rather than an old pointer.
  if (!Text || !*Text) return EFI_INVALID_PARAMETER;
  size_t length;
  const kx::Status status = kx::removeCommentsFrom(Text, wcslen(Text), Text, &length);
  // Text is both source and destination, so the result needs a new end. It is written before the
  // status is tested, so a failed removal changes the buffer too.
  Text[length] = 0;
  if (status != kx::Status::kOk) return kx::toEfiStatus(status);
  *Out = Text;
  return EFI_SUCCESS;
}

extern "C" uint32_t isXML2(const wchar_t *Text) noexcept {
  return Text && kx::afterDeclaration(kx::wholeText(Text)) ? 1 : 0;
}

// Blanks the markers of the first CDATA section and the "<", ">" and "/"
// of its body; the length stays.
extern "C" void replaceCDATAMarkers2(wchar_t *Text) noexcept {
  if (!Text) return;
  wchar_t *marker = wcsstr(Text, L"<![CDATA");
  if (!marker) return;
  // Starting at marker + 3 skips the bracket inside "<![", so the search finds the one after
  // CDATA. In "<![CDATA[a<b]]>" that is index 8, and indexes 0 to 8 become blanks.
  wchar_t *bracket = wcschr(marker + 3, L'[');
  if (!bracket) return;
  for (wchar_t *p = marker; p <= bracket; ++p) *p = L' ';
  wchar_t *close = wcsstr(marker + 3, L"]]>");
  // Without a closing marker the opening one stays blanked and the body is left as it was.
  if (!close) return;
  for (wchar_t *p = bracket + 1; p < close; ++p)
    if (*p == L'<' || *p == L'>' || *p == L'/') *p = L' ';
  close[0] = close[1] = close[2] = L' ';
}

extern "C" wchar_t *getNodeName2(const wchar_t *Text) noexcept {
  return kx::nameOfFirstElement(Text, kx::kVersion2Dialect);
}

extern "C" XML_ATTRIBUTE2 *getNodeAttributes2(const wchar_t *Text, const wchar_t *Name,
                                              uint32_t Encoding) noexcept {
  return kx::attributesOf(Text, Name, kx::kVersion2Dialect, kx::Version2Tree{Encoding});
}

extern "C" wchar_t *getNodeContents2(const wchar_t *Text, const wchar_t *Name) noexcept {
  return kx::contentsOf(Text, Name, kx::kVersion2Dialect);
}

extern "C" wchar_t *getAndCleanNodeContents2(wchar_t **Text, const wchar_t *Name) noexcept {
  return kx::cutElement(Text, Name, kx::kVersion2Dialect);
}

extern "C" XML_NODE2 *getNodeList2(wchar_t **Text, XML_NODE2 *Parent, uint32_t Encoding) noexcept {
  return kx::elementsOf(Text, Parent, kx::kVersion2Dialect, kx::Version2Tree{Encoding});
}
