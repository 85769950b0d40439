/*
 * Carries out the command steps through the first record's slots. Each step fetches its slot,
 * calls it with the record as first argument, and turns the returned status into a value or an
 * exception. Trees and written texts come back in owning pointers, while an attribute comes back
 * as a view into its tree.
 */
#include "clients/clients.hpp"
#include "read/diagnosis.hpp"

namespace kx::tool {

Version1Client::Tree Version1Client::parse(const Document &document) const {
  const auto &xml = host_.version1();
  auto parseDoc = KX_NEED1(host_, ParseDoc);
  // The release slot is fetched before the parser runs, so a failure to get it cannot leave a
  // parsed tree without an owner.
  Tree tree(nullptr, FreeTree{&xml, KX_NEED1(host_, FreeXMLData)});
  XML_NODE *root = nullptr;
  const EFI_STATUS status = parseDoc(&xml, document.text(), &root);
  if (status != EFI_SUCCESS) parseFailed(status, document);
  tree.reset(root);
  return tree;
}

Version1Client::Text Version1Client::write(Node *node, WriteStyle style) const {
  auto writer = style == WriteStyle::Indented ? KX_NEED1(host_, NodeToXMLwIndents_Comments)
                                              : KX_NEED1(host_, NodeToXML);
  char *result = nullptr;
  const EFI_STATUS status = writer(&host_.version1(), node, &result);
  if (status != EFI_SUCCESS) writeFailed(status);
  return Text(result);
}

std::optional<TextView> Version1Client::attribute(Node *node, std::string_view name) const {
  auto lookup = KX_NEED1(host_, GetAttributeByName);
  // A string_view need not end in a zero, which the slot's C string argument needs.
  const std::string query(name);
  XML_ATTRIBUTE *found = nullptr;
  const EFI_STATUS status = lookup(&host_.version1(), node, query.c_str(), &found);
  if (!searchFound(status)) return std::nullopt;
  // The view points at the tree's own value, so it must not be used after the tree is released.
  return TextView{XML_ENC_CHAR8, found->Value};
}

void Version1Client::mark(Node *node, const std::optional<std::string> &text) const {
  const auto &xml = host_.version1();
  const EFI_STATUS status =
      text ? KX_NEED1(host_, MarkNodeCommentedWithText)(&xml, node, text->c_str())
           : KX_NEED1(host_, MarkNodeCommented)(&xml, node);
  check(status, "cannot mark the element");
}

void Version1Client::print(Node *node, Output &output) const {
  auto printer = KX_NEED1(host_, DebugPrintNode);
  Output::Capture capture(output);
  const EFI_STATUS status = printer(&host_.version1(), node);
  // The capture is finished before the status is checked, so a failing printer does not leave it
  // open while check throws.
  capture.finish();
  check(status, "cannot print the tree");
}

}  // namespace kx::tool
