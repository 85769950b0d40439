// The version-1 parse: the version-2 reading of the caller's 8-bit text,
// building the version-1 tree directly rather than converting one.
#include "KestXMLDrv.h"
#include "abi/efi_status.hpp"
#include "parse/parse_document.hpp"
#include "tree/version1_tree.hpp"

extern "C" EFI_STATUS ParseDoc(const KEST_EFI_XML_PROTOCOL *This, const char *Document,
                               XML_NODE **Root) noexcept {
  if (!This || !Document || !Root) return EFI_INVALID_PARAMETER;
  // The caller's text is never changed; a working copy is made only where
  // reading needs one (comments to remove, UTF-16 to decode).
  const XML_STRING document = {XML_ENC_CHAR8, const_cast<char *>(Document)};
  return kx::toEfiStatus(kx::parseDocument(document, kx::Version1Tree{}, Root));
}
