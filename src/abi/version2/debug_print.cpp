// The version-2 tree listing on standard output.
#include <wchar.h>

#include "KestXMLDrv.h"
#include "tree/listing.hpp"
#include "tree/version2_tree.hpp"

// Lists version-2 nodes or attributes through the shared listing templates, passing the caller's
// prefix on; the last entry starts a node listing with an empty prefix.
extern "C" void debugPrintNodeXml2(const XML_NODE2 *Node, const wchar_t *Prefix) noexcept {
  kx::printNodes(Node, Prefix);
}

extern "C" void debugPrintAttributesXml2(const XML_ATTRIBUTE2 *Attribute,
                                         const wchar_t *Prefix) noexcept {
  // The node type is named explicitly, since the argument is only an attribute.
  kx::printAttributes<XML_NODE2>(Attribute, Prefix);
}

extern "C" void internalDebugPrintNode2(const XML_NODE2 *Node) noexcept {
  debugPrintNodeXml2(Node, L"");
}
