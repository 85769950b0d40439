// XMLParseDocv2: the document read once, left to right, into a tree whose
// strings are written straight in the document's own encoding.
#include "KestXMLDrv.h"
#include "engine/document_input.hpp"
#include "engine/text_steps.hpp"
#include "engine/version2_tree.hpp"
#include "xmlstring/units.hpp"

namespace kx {
namespace {

// Unit follows the prepared text, while tag goes to the tree side; the two may differ. *root is
// written only once a tree was built, so a failure leaves the caller's pointer as it was.
template <class Unit>
EFI_STATUS parseText(const Unit *text, size_t length, uint32_t tag, XML_NODE2 **root) noexcept {
  const Span<Unit> whole{text, text + length};
  const Unit *from = afterDeclaration(whole);
  if (!from) return EFI_INVALID_PARAMETER;
  XML_NODE2 *node = nullptr;
  switch (parseElements(whole, from, kVersion2Dialect, Version2Tree{tag}, &node)) {
    case DocumentParse::kNoElement: return EFI_INVALID_PARAMETER;
    case DocumentParse::kNoMemory: return EFI_OUT_OF_RESOURCES;
    case DocumentParse::kTree: break;
  }
  *root = node;
  return EFI_SUCCESS;
}

}  // namespace
}  // namespace kx

extern "C" EFI_STATUS XMLParseDocv2(const KEST_EFI_XML_PROTOCOL2 *This, const XML_STRING *Document,
                                    XML_NODE2 **Root) noexcept {
  if (!This || !Document || !Root || !Document->Data) return EFI_INVALID_PARAMETER;
  const uint32_t tag = Document->Encoding;
  if (!(tag & This->SupportedEncodings) || !kx::hasTextForm(tag)) return EFI_UNSUPPORTED;
  // Holds the working copy if one was made, and the pointers parsed below may lead into it, so it
  // must outlive the parse.
  kx::DocumentText text;
  switch (kx::prepareDocument(*Document, text)) {
    case kx::InputStatus::kRefused: return EFI_INVALID_PARAMETER;
    case kx::InputStatus::kNoMemory: return EFI_OUT_OF_RESOURCES;
    case kx::InputStatus::kReady: break;
  }
  // Which pointer was set, not tag, picks the unit type: an XML_ENC_CHAR8 document starting with
  // FF FE was decoded to wchar_t, so units is set, yet tag is still XML_ENC_CHAR8.
  return text.units ? kx::parseText(text.units, text.length, tag, Root)
                    : kx::parseText(text.bytes, text.length, tag, Root);
}
