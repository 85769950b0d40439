/*
 * Carries out the command steps through the second record's slots, and holds the status helpers
 * that both clients share. Parsing yields a tree in the client's encoding tag, converting it when
 * the document was read under another tag. Every tree made here is wrapped by adopt, which pairs
 * it with the record's release slot. Statuses other than success become exceptions, except that a
 * search may also answer that nothing was found.
 */
#include <new>

#include "clients/clients.hpp"
#include "host/status.hpp"
#include "read/diagnosis.hpp"

namespace kx::tool {

void writeFailed(EFI_STATUS status) {
  // Out of memory is thrown as bad_alloc rather than as a document error, so that main reports it
  // with the name of the file.
  if (status == EFI_OUT_OF_RESOURCES) throw std::bad_alloc();
  documentError(std::string("cannot write the document: ") +
                (status == EFI_INVALID_PARAMETER ? "the tree holds an element without a name"
                                                 : "the writer refused it") +
                " (" + statusName(status) + ")");
}

void check(EFI_STATUS status, const char *failure) {
  if (status == EFI_OUT_OF_RESOURCES) throw std::bad_alloc();
  if (status != EFI_SUCCESS) documentError(std::string(failure) + " (" + statusName(status) + ")");
}

bool searchFound(EFI_STATUS status) {
  // EFI_NOT_FOUND is the one status that gives false; any other failure throws in check, so a true
  // result means the lookup succeeded.
  if (status == EFI_NOT_FOUND) return false;
  check(status, "the search failed");
  return true;
}

Version2Client::Tree Version2Client::adopt(Node *node) const {
  // A null node is fine because unique_ptr does not call its deleter on null; a later reset then
  // hands the tree to a deleter that is already complete.
  return Tree(node, FreeTree{&host_.version2(), KX_NEED2(host_, FreeXMLData2)});
}

Version2Client::Tree Version2Client::parse(const Document &document) const {
  const auto &xml = host_.version2();
  auto parseDoc = KX_NEED2(host_, XMLParseDocv2);
  Tree tree = adopt(nullptr);  // a tree that cannot be released is never made
  const XML_STRING text = document.string();
  XML_NODE2 *root = nullptr;
  const EFI_STATUS status = parseDoc(&xml, &text, &root);
  if (status != EFI_SUCCESS) parseFailed(status, document);
  // The tree is owned before any conversion, so the one first parsed is released whether convert
  // returns or throws.
  tree.reset(root);
  // A file read as 8-bit text is worked on and written as UTF-8.
  if (document.tag() != tag_) return convert(tree.get(), tag_);
  return tree;
}

Version2Client::Text Version2Client::write(Node *node, WriteStyle style, std::uint32_t tag) const {
  const auto &xml = host_.version2();
  auto writer = style == WriteStyle::Indented ? KX_NEED2(host_, NodeToXMLv2wIndents_Comments)
                                              : KX_NEED2(host_, NodeToXMLv2);
  XML_STRING *result = nullptr;
  const EFI_STATUS status = writer(&xml, node, tag, &result);
  if (status != EFI_SUCCESS) writeFailed(status);
  return Text(result);
}

std::optional<TextView> Version2Client::attribute(Node *node, std::string_view name) const {
  auto lookup = KX_NEED2(host_, GetAttributeByName2);
  // The query is built in the client's tag, the encoding parse gives the tree, and stays owned
  // here until the lookup returns.
  const auto query = host_.strings().word(tag_, name);
  XML_ATTRIBUTE2 *found = nullptr;
  const EFI_STATUS status = lookup(&host_.version2(), node, query.get(), &found);
  if (!searchFound(status)) return std::nullopt;
  // An attribute that exists without a value gives null data, not nullopt, so callers can tell it
  // from a missing attribute.
  if (!found->Value) return TextView{tag_, nullptr};
  return TextView{found->Value->Encoding, found->Value->Data};
}

void Version2Client::mark(Node *node, const std::optional<std::string> &text) const {
  const auto &xml = host_.version2();
  EFI_STATUS status;
  if (text) {
    // The comment text is 8-bit and re-encoded into the output as such: the
    // library narrows the argument, except that an 8-bit document keeps its
    // bytes like its own.
    const auto comment = host_.strings().make(XML_ENC_CHAR8, *text, tag_ != XML_ENC_CHAR8);
    const char *data = static_cast<const char *>(comment->Data);
    // Empty comment text may come as a null Data pointer; the slot is then given an empty C string
    // instead.
    status = KX_NEED2(host_, MarkNodeCommentedWithText2)(&xml, node, data ? data : "");
  } else {
    status = KX_NEED2(host_, MarkNodeCommented2)(&xml, node);
  }
  check(status, "cannot mark the element");
}

Version2Client::Tree Version2Client::convert(Node *root, std::uint32_t target) const {
  auto convertTree = KX_NEED2(host_, ConvertEncodingXML2);
  // The owner, with its release slot, is ready before the slot makes the copy. The source tree
  // stays with its caller, who still has to release it.
  Tree copy = adopt(nullptr);
  XML_NODE2 *result = nullptr;
  const EFI_STATUS status = convertTree(&host_.version2(), root, target, &result);
  check(status, "cannot re-encode the tree");
  copy.reset(result);
  return copy;
}

}  // namespace kx::tool
