// The two protocol writers and their exported element-text steps: thin
// adapters over writeDocument.
#include "KestXMLDrv.h"
#include "abi/efi_status.hpp"
#include "text/encodings.hpp"
#include "text/string_factory.hpp"
#include "write/to_xml_string.hpp"

namespace {

// Writes a version-2 tree as an encoded string by two routes that meet in writeDocument. The
// protocol route checks the record and the encoding, then reports an EFI status; the element route
// takes no record and returns the string itself. The routes pass opposite values for
// writeDocument's boolean argument, and within each exported pair only the layout differs.
EFI_STATUS writeThrough(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *node, uint32_t encoding,
                        XML_STRING **result, kx::Layout layout) noexcept {
  if (!This || !result) return EFI_INVALID_PARAMETER;
  // Only encodings 1, 2 and 4 have a text to write, whatever the mask admits.
  if (!(encoding & This->SupportedEncodings) || !kx::isTextEncoding(encoding))
    return EFI_UNSUPPORTED;
  // A null node is not stopped above; it reaches writeDocument, whose status becomes the answer.
  return kx::toEfiStatus(kx::writeDocument(node, encoding, layout, true, result));
}

// An encoding that holds no text gives a record in it without data.
XML_STRING *elementText(XML_NODE2 *node, uint32_t encoding, kx::Layout layout) noexcept {
  // Tested before the encoding, so a null node gives null even where the encoding alone would give
  // a record without data.
  if (!node) return nullptr;
  if (!kx::isTextEncoding(encoding)) return kx::newEmptyRecord(encoding);
  XML_STRING *result = nullptr;
  // The status is dropped here: the caller sees null for every failure, whatever its cause.
  return kx::writeDocument(node, encoding, layout, false, &result) == kx::Status::kOk ? result
                                                                                      : nullptr;
}

}  // namespace

extern "C" EFI_STATUS NodeToXMLv2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node,
                                  uint32_t Encoding, XML_STRING **Result) noexcept {
  return writeThrough(This, Node, Encoding, Result, kx::Layout::kCompact);
}

extern "C" EFI_STATUS NodeToXMLv2wIndents_Comments(const KEST_EFI_XML_PROTOCOL2 *This,
                                                   XML_NODE2 *Node, uint32_t Encoding,
                                                   XML_STRING **Result) noexcept {
  return writeThrough(This, Node, Encoding, Result, kx::Layout::kIndented);
}

// Prefix is not read, so passing null or any string gives the same text.
extern "C" XML_STRING *NodeToXMLv2wPrefix(XML_NODE2 *Node, uint32_t Encoding,
                                          const XML_STRING * /*Prefix*/) noexcept {
  return elementText(Node, Encoding, kx::Layout::kCompact);
}

extern "C" XML_STRING *NodeToXMLv2wPrefix_Indents_Comments(XML_NODE2 *Node, uint32_t Encoding,
                                                           const XML_STRING * /*Prefix*/) noexcept {
  return elementText(Node, Encoding, kx::Layout::kIndented);
}
