// The version-1 tree listing on standard output: one labelled line per
// name, content and value, four more spaces per level after the caller's
// prefix. The strings are shown as their bytes; a node has a content line
// only when its content is not empty.
#include <stdio.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "tree/listing.hpp"

namespace kx::v1 {
namespace {

struct Version1Style {
  static void show(const char *text) noexcept { fputs_unlocked(text, stdout); }
  static bool hasContentLine(const XML_NODE *n) noexcept { return n->Content && *n->Content; }
};

}  // namespace
}  // namespace kx::v1

extern "C" {

void debugPrintNode2(const XML_NODE *Node, const wchar_t *Prefix) noexcept {
  kx::printNodes<kx::v1::Version1Style>(Node, Prefix);
}

void debugPrintAttributes2(const XML_ATTRIBUTE *Attribute, const wchar_t *Prefix) noexcept {
  kx::printAttributes<kx::v1::Version1Style>(Attribute, Prefix);
}

void internalDebugPrintNode(const XML_NODE *Node) noexcept { debugPrintNode2(Node, L""); }

}  // extern "C"
