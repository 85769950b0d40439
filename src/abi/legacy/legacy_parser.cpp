// The legacy 8-bit parser and its steps: adapters over the engine in its
// legacy dialect (legacy/legacy_parser.hpp, legacy/dialect.hpp).
#include "legacy/legacy_parser.hpp"
#include "KestXMLDrv.h"
#include "legacy/dialect.hpp"
#include "parse/parse_document.hpp"
#include "parse/text_steps.hpp"
#include "tree/version1_tree.hpp"

// NULL gives 0. Otherwise the pointer from afterDeclaration serves only as a yes or no, so the
// result is exactly 0 or 1.
extern "C" uint32_t isXML(const char *Text) noexcept {
  return Text && kx::afterDeclaration(kx::wholeText(Text)) ? 1 : 0;
}

// Succeeds on the same test as isXML, then steps back one character from the position
// afterDeclaration reports. No copy is made here, so the result is a position and not a new
// string.
extern "C" const char *getRootNode(const char *Text) noexcept {
  if (!Text) return nullptr;
  const auto *after = kx::afterDeclaration(kx::wholeText(Text));
  return after ? reinterpret_cast<const char *>(after - 1) : nullptr;
}

extern "C" char *getNodeName(const char *Text) noexcept {
  return kx::nameOfFirstElement(Text, kx::kLegacyDialect);
}

extern "C" char *getNodeContents(const char *Text, const char *Name) noexcept {
  return kx::contentsOf(Text, Name, kx::kLegacyDialect);
}

// Takes the address of the caller's pointer, so cutElement can change the caller's text, which
// getNodeContents receives as const.
extern "C" char *getAndCleanNodeContents(char **Text, const char *Name) noexcept {
  return kx::cutElement(Text, Name, kx::kLegacyDialect);
}

extern "C" XML_ATTRIBUTE *getNodeAttributes(const char *Text, const char *Name) noexcept {
  return kx::attributesOf(Text, Name, kx::kLegacyDialect, kx::Version1Tree{});
}

extern "C" XML_NODE *getNodeList(char **Text, XML_NODE *Parent) noexcept {
  return kx::elementsOf(Text, Parent, kx::kLegacyDialect, kx::Version1Tree{});
}

// NULL is answered here, so parseDocument is entered only with a document.
extern "C" XML_NODE *internalParseDoc(const char *Document) noexcept {
  return Document ? kx::legacy::parseDocument(Document) : nullptr;
}
