// The version-1 parse: the version-2 parser's reading of the caller's 8-bit
// text (UTF-16 behind its mark decoded, comments removed, same-named
// elements nested), building the version-1 tree directly.
#include "KestXMLDrv.h"
#include "engine/document_input.hpp"
#include "engine/text_steps.hpp"
#include "version1/version1_tree.hpp"

namespace kx::v1 {
namespace {

template <class Unit>
EFI_STATUS parseText(const Unit *text, size_t length, XML_NODE **root) noexcept {
  const Span<Unit> whole{text, text + length};
  const Unit *from = afterDeclaration(whole);
  if (!from) return EFI_INVALID_PARAMETER;
  XML_NODE *node = nullptr;
  switch (parseElements(whole, from, kVersion2Dialect, Version1Tree{}, &node)) {
    case DocumentParse::kNoElement: return EFI_INVALID_PARAMETER;
    case DocumentParse::kNoMemory: return EFI_OUT_OF_RESOURCES;
    case DocumentParse::kTree: break;
  }
  *root = node;
  return EFI_SUCCESS;
}

}  // namespace
}  // namespace kx::v1

extern "C" EFI_STATUS ParseDoc(const KEST_EFI_XML_PROTOCOL *This, const char *Document,
                               XML_NODE **Root) noexcept {
  if (!This || !Document || !Root) return EFI_INVALID_PARAMETER;
  // The caller's text is never changed; a working copy is made only where
  // reading needs one (comments to remove, UTF-16 to decode).
  const XML_STRING document = {XML_ENC_CHAR8, const_cast<char *>(Document)};
  kx::DocumentText text;
  switch (kx::prepareDocument(document, text)) {
    case kx::InputStatus::kRefused: return EFI_INVALID_PARAMETER;
    case kx::InputStatus::kNoMemory: return EFI_OUT_OF_RESOURCES;
    case kx::InputStatus::kReady: break;
  }
  return text.units ? kx::v1::parseText(text.units, text.length, Root)
                    : kx::v1::parseText(text.bytes, text.length, Root);
}
