// The version-1 writers: the engine's writer on the caller's tree itself.
// It only reads the tree, so a marked node stays marked: the markers that
// the indented layout writes as comments are not consumed here.
#include "KestXMLDrv.h"
#include "abi/efi_status.hpp"
#include "write/to_text8.hpp"

namespace kx::v1 {
namespace {

EFI_STATUS write(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *node, char **text,
                 Layout layout) noexcept {
  if (!This || !node || !text) return EFI_INVALID_PARAMETER;
  return toEfiStatus(writeText8(node, layout, true, text));
}

}  // namespace
}  // namespace kx::v1

extern "C" {

EFI_STATUS NodeToXML(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node, char **Text) noexcept {
  return kx::v1::write(This, Node, Text, kx::Layout::kCompact);
}

EFI_STATUS NodeToXMLwIndents_Comments(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                      char **Text) noexcept {
  return kx::v1::write(This, Node, Text, kx::Layout::kIndented);
}

}  // extern "C"
