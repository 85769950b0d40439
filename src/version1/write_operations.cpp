// The version-1 writers: the version-2 writer run on a converted copy of
// the caller's tree. Working on a copy means that whatever the writer does
// to the tree (the indented layout consumes comment markers) never reaches
// the caller's tree: a marked node stays marked.
#include <stdlib.h>

#include "KestXMLDrv.h"

namespace kx::v1 {
namespace {

using Writer = EFI_STATUS (*)(const KEST_EFI_XML_PROTOCOL2 *, XML_NODE2 *, uint32_t, XML_STRING **) noexcept;

EFI_STATUS write(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *node, char **text, Writer writer) noexcept {
  if (!This || !node || !text) return EFI_INVALID_PARAMETER;
  XML_NODE2 *copy = convertXML1toXML2(node, nullptr);
  if (!copy) return EFI_OUT_OF_RESOURCES;
  XML_STRING *written = nullptr;
  const EFI_STATUS status = writer(&gParserInternalXML2, copy, XML_ENC_CHAR8, &written);
  FreeXMLData2(nullptr, copy);
  if (status != EFI_SUCCESS) return status;
  // The text block passes to the caller; only its record is released here.
  *text = written ? static_cast<char *>(written->Data) : nullptr;
  ::free(written);
  return *text ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

}  // namespace
}  // namespace kx::v1

extern "C" {

EFI_STATUS NodeToXML(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node, char **Text) noexcept {
  return kx::v1::write(This, Node, Text, NodeToXMLv2);
}

EFI_STATUS NodeToXMLwIndents_Comments(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                      char **Text) noexcept {
  return kx::v1::write(This, Node, Text, NodeToXMLv2wIndents_Comments);
}

}  // extern "C"
