// A copy of a version-2 tree with every string in another encoding. Each
// string is read in its own encoding, so the three exported workers, named
// after the encoding the tree is expected to have, are one copier. The copy is
// built in document order with the shared flat walk and carries the back
// links of a parsed tree; any allocation failure discards the whole copy.
#include "KestXMLDrv.h"
#include "text/encodings.hpp"
#include "text/string_factory.hpp"
#include "tree/tree_copy.hpp"
#include "tree/tree_text.hpp"
#include "tree/version2_tree.hpp"

namespace kx {
namespace {

// NULL stays NULL; a target that holds no text gives a record in it
// without data.
bool convert(const XML_STRING *s, uint32_t target, XML_STRING *&out) noexcept {
  if (!s) return true;
  const TreeText t = textOf(s);
  out = withSource(t, t.units(), [&](auto src) { return newString(target, src); });
  return out != nullptr;
}

// The node, its subtree and its later siblings; a root without a name
// cannot be copied, a nameless node below it is copied without one.
XML_NODE2 *reencodedCopy(const XML_NODE2 *node, uint32_t target) noexcept {
  if (!node || !node->Name) return nullptr;
  return copyTree<XML_NODE2>(node, nullptr, [target](const XML_STRING *s, XML_STRING *&out) {
    return convert(s, target, out);
  });
}

}  // namespace
}  // namespace kx

extern "C" XML_NODE2 *ConvertAsciitonewEncoding(const XML_NODE2 *Node, uint32_t Encoding) noexcept {
  return kx::reencodedCopy(Node, Encoding);
}

extern "C" XML_NODE2 *ConvertUtf8tonewEncoding(const XML_NODE2 *Node, uint32_t Encoding) noexcept {
  return kx::reencodedCopy(Node, Encoding);
}

extern "C" XML_NODE2 *ConvertwchartonewEncoding(const XML_NODE2 *Node, uint32_t Encoding) noexcept {
  return kx::reencodedCopy(Node, Encoding);
}

extern "C" EFI_STATUS ConvertEncodingXML2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Root,
                                          uint32_t Encoding, XML_NODE2 **Copy) noexcept {
  if (!This || !Root || !Copy || !Root->Name) return EFI_INVALID_PARAMETER;
  if (!kx::isTextEncoding(Encoding) || !kx::isTextEncoding(Root->Name->Encoding))
    return EFI_UNSUPPORTED;
  XML_NODE2 *copy = kx::reencodedCopy(Root, Encoding);
  if (!copy) return EFI_OUT_OF_RESOURCES;
  *Copy = copy;
  return EFI_SUCCESS;
}
