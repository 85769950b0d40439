// The legacy 8-bit parser: the version-2 engine in its legacy dialect
// (comments stay in the text, markers and all, and nothing inside one is a
// tag; an element ends at the first end tag of its name) building the
// version-1 tree of plain C strings.
#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "legacy/dialect.hpp"
#include "parse/parse_document.hpp"
#include "parse/text_steps.hpp"
#include "tree/version1_tree.hpp"

extern "C" uint32_t isXML(const char *Text) noexcept {
  return Text && kx::afterDeclaration(kx::wholeText(Text)) ? 1 : 0;
}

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

extern "C" char *getAndCleanNodeContents(char **Text, const char *Name) noexcept {
  return kx::cutElement(Text, Name, kx::kLegacyDialect);
}

extern "C" XML_ATTRIBUTE *getNodeAttributes(const char *Text, const char *Name) noexcept {
  return kx::attributesOf(Text, Name, kx::kLegacyDialect, kx::Version1Tree{});
}

extern "C" XML_NODE *getNodeList(char **Text, XML_NODE *Parent) noexcept {
  return kx::elementsOf(Text, Parent, kx::kLegacyDialect, kx::Version1Tree{});
}

// UTF-16 behind a mark is narrowed first (characters above 0xFF as '?').
// A declaration followed by no element gives a root with every field NULL.
extern "C" XML_NODE *internalParseDoc(const char *Document) noexcept {
  if (!Document) return nullptr;
  // The caller's text is only read: without a mark it comes back as it is.
  uint8_t isCopy = 0;
  const char *text = convertUTF16(const_cast<char *>(Document), &isCopy);
  if (!text) return nullptr;
  const kx::Owned<char> narrowed(isCopy ? const_cast<char *>(text) : nullptr);
  const auto whole = kx::wholeText(text);
  const auto *from = kx::afterDeclaration(whole);
  if (!from) return nullptr;
  XML_NODE *root = nullptr;
  const kx::Status status =
      kx::parseElements(whole, from, kx::kLegacyDialect, kx::Version1Tree{}, &root);
  if (status == kx::Status::kNotFound) return kx::zalloc<XML_NODE>();
  return status == kx::Status::kOk ? root : nullptr;
}
