// XMLParseDocv2: the document read once, left to right, into a tree whose
// strings are written straight in the document's own encoding.
#include "parse/parse_document.hpp"
#include "KestXMLDrv.h"
#include "abi/efi_status.hpp"
#include "text/encodings.hpp"
#include "tree/version2_tree.hpp"

extern "C" EFI_STATUS XMLParseDocv2(const KEST_EFI_XML_PROTOCOL2 *This, const XML_STRING *Document,
                                    XML_NODE2 **Root) noexcept {
  if (!This || !Document || !Root || !Document->Data) return EFI_INVALID_PARAMETER;
  const uint32_t encoding = Document->Encoding;
  if (!(encoding & This->SupportedEncodings) || !kx::isTextEncoding(encoding))
    return EFI_UNSUPPORTED;
  return kx::toEfiStatus(kx::parseDocument(*Document, kx::Version2Tree{encoding}, Root));
}
