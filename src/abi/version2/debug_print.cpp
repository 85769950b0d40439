// The version-2 tree listing on standard output. Every string is read by
// its own tag and shown in the locale's multibyte form, so one tree prints
// the same listing in every encoding; a node has a content line whenever it
// has a content record, even an empty one.
#include <stdio.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "tree/tree_text.hpp"
#include "tree/listing.hpp"

namespace kx {
namespace {

struct Version2Style {
  static void show(const XML_STRING *s) noexcept {
    const TreeText t = textOf(s);
    mbstate_t state{};
    withSource(t, t.units(), [&](auto src) {
      while (!src.done()) putLocaleCharacter(src.next(), state);
      return 0;
    });
  }
  static bool hasContentLine(const XML_NODE2 *n) noexcept { return n->Content != nullptr; }
};

}  // namespace
}  // namespace kx

extern "C" void debugPrintNodeXml2(const XML_NODE2 *Node, const wchar_t *Prefix) noexcept {
  kx::printNodes<kx::Version2Style>(Node, Prefix);
}

extern "C" void debugPrintAttributesXml2(const XML_ATTRIBUTE2 *Attribute, const wchar_t *Prefix) noexcept {
  kx::printAttributes<kx::Version2Style>(Attribute, Prefix);
}

extern "C" void internalDebugPrintNode2(const XML_NODE2 *Node) noexcept { debugPrintNodeXml2(Node, L""); }
