// A copy of a version-2 tree with every string in another encoding. Each
// string is read by its own tag, so the three exported workers, named after
// the encoding the tree is expected to have, are one copier. The copy is
// built in document order with the shared flat walk and carries the back
// links of a parsed tree; any allocation failure discards the whole copy.
#include "KestXMLDrv.h"
#include "engine/tree_text.hpp"
#include "frame/memory.hpp"
#include "frame/tree_walk.hpp"

namespace kx {
namespace {

// NULL stays NULL; a target without a text form gives a record of that tag
// and no data.
bool convert(const XML_STRING *s, uint32_t target, XML_STRING *&out) noexcept {
  if (!s) return true;
  if (!isTextTag(target)) {
    out = zalloc<XML_STRING>();
    if (out) out->Encoding = target;
    return out != nullptr;
  }
  const TreeText t = textOf(s);
  out = withSource(t, t.units(), [&](auto src) { return newString(target, src); });
  return out != nullptr;
}

class Copier {
 public:
  explicit Copier(uint32_t target) noexcept : target_(target) {}
  ~Copier() {
    if (root_) FreeXMLData2(nullptr, root_);
  }

  bool enter(const XML_NODE2 *source) noexcept {
    XML_NODE2 *copy = zalloc<XML_NODE2>();
    if (!copy) return false;
    // Linked first, so that a failure below releases it with the rest.
    copy->Parent = parent_;
    copy->Prev = last_;
    (last_ ? last_->Next : parent_ ? parent_->Children : root_) = copy;
    last_ = copy;
    if (!convert(source->Name, target_, copy->Name) || !convert(source->Content, target_, copy->Content))
      return false;
    XML_ATTRIBUTE2 *previous = nullptr;
    for (const XML_ATTRIBUTE2 *a = source->Attributes; a; a = a->Next) {
      XML_ATTRIBUTE2 *c = zalloc<XML_ATTRIBUTE2>();
      if (!c) return false;
      c->Prev = previous;
      (previous ? previous->Next : copy->Attributes) = c;
      previous = c;
      if (!convert(a->Name, target_, c->Name) || !convert(a->Value, target_, c->Value)) return false;
    }
    return true;
  }
  void down() noexcept {
    parent_ = last_;
    last_ = nullptr;
  }
  void up() noexcept {
    last_ = parent_;
    parent_ = parent_->Parent;
  }

  XML_NODE2 *release() noexcept { return exchange(root_); }

 private:
  static XML_NODE2 *exchange(XML_NODE2 *&p) noexcept {
    XML_NODE2 *q = p;
    p = nullptr;
    return q;
  }

  const uint32_t target_;
  XML_NODE2 *root_ = nullptr;
  XML_NODE2 *parent_ = nullptr;  // the copy whose children are being made
  XML_NODE2 *last_ = nullptr;    // the last copy made in the current chain
};

// The node, its subtree and its later siblings; a root without a name
// cannot be copied, a nameless node below it is copied without one.
XML_NODE2 *copyTree(const XML_NODE2 *node, uint32_t target) noexcept {
  if (!node || !node->Name) return nullptr;
  Copier copier(target);
  if (!walkInDocumentOrder(node, copier)) return nullptr;
  return copier.release();
}

}  // namespace
}  // namespace kx

extern "C" XML_NODE2 *ConvertAsciitonewEncoding(const XML_NODE2 *Node, uint32_t Encoding) noexcept {
  return kx::copyTree(Node, Encoding);
}

extern "C" XML_NODE2 *ConvertUtf8tonewEncoding(const XML_NODE2 *Node, uint32_t Encoding) noexcept {
  return kx::copyTree(Node, Encoding);
}

extern "C" XML_NODE2 *ConvertwchartonewEncoding(const XML_NODE2 *Node, uint32_t Encoding) noexcept {
  return kx::copyTree(Node, Encoding);
}

extern "C" EFI_STATUS ConvertEncodingXML2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Root, uint32_t Encoding,
                                          XML_NODE2 **Copy) noexcept {
  if (!This || !Root || !Copy || !Root->Name) return EFI_INVALID_PARAMETER;
  if (!kx::isTextTag(Encoding) || !kx::isTextTag(Root->Name->Encoding)) return EFI_UNSUPPORTED;
  XML_NODE2 *copy = kx::copyTree(Root, Encoding);
  if (!copy) return EFI_OUT_OF_RESOURCES;
  *Copy = copy;
  return EFI_SUCCESS;
}
