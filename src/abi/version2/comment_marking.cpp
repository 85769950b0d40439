// Marking a version-2 node so that the indented writer writes it as a
// comment.
#include "KestXMLDrv.h"
#include "abi/efi_status.hpp"
#include "tree/marking.hpp"
#include "tree/version2_tree.hpp"

extern "C" EFI_STATUS MarkNodeCommented2(const KEST_EFI_XML_PROTOCOL2 *This,
                                         XML_NODE2 *Node) noexcept {
  if (!This || !Node) return EFI_INVALID_PARAMETER;
  return kx::toEfiStatus(kx::markCommented(Node, ""));
}

extern "C" EFI_STATUS MarkNodeCommentedWithText2(const KEST_EFI_XML_PROTOCOL2 *This,
                                                 XML_NODE2 *Node, const char *Text) noexcept {
  if (!This || !Node || !Text) return EFI_INVALID_PARAMETER;
  return kx::toEfiStatus(kx::markCommented(Node, Text));
}
