// Making and releasing version-2 tree records.
#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "text/encodings.hpp"
#include "tree/tree_release.hpp"

extern "C" void freeAttributes2(XML_ATTRIBUTE2 *Attribute) noexcept {
  kx::releaseAttributes(Attribute);
}

// This is not looked at, so a null one is accepted; only a null Node is refused.
extern "C" EFI_STATUS FreeXMLData2(const KEST_EFI_XML_PROTOCOL2 * /*This*/,
                                   XML_NODE2 *Node) noexcept {
  if (!Node) return EFI_INVALID_PARAMETER;
  kx::releaseNodes(Node);
  return EFI_SUCCESS;
}

extern "C" EFI_STATUS CreateXMLNode2(const KEST_EFI_XML_PROTOCOL2 *This, const XML_STRING *Name,
                                     XML_NODE2 **Node) noexcept {
  if (!This || !Name || !Node) return EFI_INVALID_PARAMETER;
  // Only encodings that hold text make names, whatever the mask lets through.
  if (!kx::isTextEncoding(Name->Encoding) || !(Name->Encoding & This->SupportedEncodings))
    return EFI_UNSUPPORTED;
  // The block is zero-filled, so every field but Name leaves here as zero or NULL. Until release()
  // the holder owns the record: if the name copy fails, Name is still NULL and freeing the bare
  // record is enough. *Node is written only on success.
  kx::Owned<XML_NODE2> node(kx::zalloc<XML_NODE2>());
  if (!node) return EFI_OUT_OF_RESOURCES;
  node->Name = xmlstrdupe(Name);
  if (!node->Name) return EFI_OUT_OF_RESOURCES;
  *Node = node.release();
  return EFI_SUCCESS;
}
