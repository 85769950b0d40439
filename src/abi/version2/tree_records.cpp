// Making and releasing version-2 tree records. Releasing must work for any
// shape and cannot fail: it is the flat release shared with the version-1
// tree.
#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "tree/tree_walk.hpp"
#include "text/units.hpp"

namespace {

// A string's data, then its record: the reverse of how it is made.
void releaseString(XML_STRING *string) noexcept {
  if (!string) return;
  ::free(string->Data);
  ::free(string);
}

}  // namespace

// Last attribute first, so that the blocks go in the reverse of the order
// the parser makes them (see releaseTree).
extern "C" void freeAttributes2(XML_ATTRIBUTE2 *Attribute) noexcept {
  for (Attribute = kx::reverseChain(Attribute, static_cast<XML_ATTRIBUTE2 *>(nullptr)); Attribute;) {
    XML_ATTRIBUTE2 *next = Attribute->Next;
    releaseString(Attribute->Value);
    releaseString(Attribute->Name);
    ::free(Attribute);
    Attribute = next;
  }
}

extern "C" EFI_STATUS FreeXMLData2(const KEST_EFI_XML_PROTOCOL2 * /*This*/, XML_NODE2 *Node) noexcept {
  if (!Node) return EFI_INVALID_PARAMETER;
  kx::releaseTree(
      Node,
      [](XML_NODE2 *node) {
        releaseString(node->Content);
        node->Content = nullptr;
      },
      [](XML_NODE2 *node) {
        freeAttributes2(node->Attributes);
        releaseString(node->Name);
      });
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS CreateXMLNode2(const KEST_EFI_XML_PROTOCOL2 *This, const XML_STRING *Name,
                                     XML_NODE2 **Node) noexcept {
  if (!This || !Name || !Node) return EFI_INVALID_PARAMETER;
  // Only tags with a text form make names, whatever the mask lets through.
  if (!kx::hasTextForm(Name->Encoding) || !(Name->Encoding & This->SupportedEncodings))
    return EFI_UNSUPPORTED;
  kx::Owned<XML_NODE2> node(kx::zalloc<XML_NODE2>());
  if (!node) return EFI_OUT_OF_RESOURCES;
  node->Name = xmlstrdupe(Name);
  if (!node->Name) return EFI_OUT_OF_RESOURCES;
  *Node = node.release();
  return EFI_SUCCESS;
}
