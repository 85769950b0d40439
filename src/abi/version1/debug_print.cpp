// The version-1 tree listing on standard output: one labelled line per
// name, content and value, four more spaces per level after the caller's
// prefix.
#include <wchar.h>

#include "KestXMLDrv.h"
#include "tree/listing.hpp"
#include "tree/version1_tree.hpp"

extern "C" {

void debugPrintNode2(const XML_NODE *Node, const wchar_t *Prefix) noexcept {
  kx::printNodes(Node, Prefix);
}

void debugPrintAttributes2(const XML_ATTRIBUTE *Attribute, const wchar_t *Prefix) noexcept {
  kx::printAttributes<XML_NODE>(Attribute, Prefix);
}

void internalDebugPrintNode(const XML_NODE *Node) noexcept { debugPrintNode2(Node, L""); }

}  // extern "C"
