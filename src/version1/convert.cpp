// Converting whole trees between the version-2 form (encoded strings) and
// the version-1 form (plain 8-bit texts). One copying walk serves both
// directions; only the copying of a single text differs. Each new node is
// linked into the copy before its texts are made, so a failure anywhere
// releases exactly what was built by releasing the copy's root.
#include <string.h>

#include <type_traits>

#include "KestXMLDrv.h"
#include "frame/memory.hpp"
#include "frame/tree_walk.hpp"
#include "xmlstring/codec.hpp"

namespace kx::v1 {
namespace {

template <class Source>
char *newText8(Source source) noexcept {
  const size_t length = measure(XML_ENC_CHAR8, source);
  char *block = static_cast<char *>(::malloc(length + 1));
  if (!block) return nullptr;
  fill(XML_ENC_CHAR8, source, block);
  block[length] = '\0';
  return block;
}

// A version-2 string read by its own tag: 8-bit and UTF-8 bytes are kept
// as they are, wide characters are narrowed. A string without data, or
// under a tag without a text form, is the empty text. A missing string
// stays missing; false means memory ran out.
bool copyText(const XML_STRING *from, char *&to) noexcept {
  if (!from) return true;
  const size_t units = unitsOf(*from);
  if (units == kNoText)
    to = newText8(char8Span("", 0));
  else if (from->Encoding == XML_ENC_WCHAR)
    to = newText8(wideSpan(static_cast<const wchar_t *>(from->Data), units));
  else
    to = newText8(char8Span(from->Data, units));
  return to != nullptr;
}

bool copyText(const char *from, XML_STRING *&to) noexcept {
  if (!from) return true;
  to = newString(XML_ENC_CHAR8, char8Span(from, strlen(from)));
  return to != nullptr;
}

void release(XML_NODE *tree) noexcept { internalFreeXMLData(tree); }
void release(XML_NODE2 *tree) noexcept {
  if (tree) FreeXMLData2(nullptr, tree);
}

// The visitor of the copying walk. It keeps the copy's current parent and
// the last node made at the current level; the way back up is the copy's
// own Parent links.
template <class From, class To>
class TreeCopy {
 public:
  explicit TreeCopy(To *outerParent) noexcept : parent_(outerParent) {}

  bool enter(const From *from) noexcept {
    To *node = zalloc<To>();
    if (!node) return false;
    node->Parent = parent_;
    node->Prev = last_;
    if (last_)
      last_->Next = node;
    else if (depth_)
      parent_->Children = node;
    else
      root_ = node;
    last_ = node;
    return copyText(from->Name, node->Name) && copyText(from->Content, node->Content) &&
           copyAttributes(from->Attributes, node);
  }
  void down() noexcept {
    parent_ = last_;
    last_ = nullptr;
    ++depth_;
  }
  void up() noexcept {
    last_ = parent_;
    parent_ = parent_->Parent;
    --depth_;
  }
  To *root() const noexcept { return root_; }

 private:
  using Attribute = std::remove_pointer_t<decltype(To::Attributes)>;

  template <class FromAttribute>
  static bool copyAttributes(const FromAttribute *from, To *node) noexcept {
    Attribute *last = nullptr;
    for (; from; from = from->Next) {
      Attribute *attribute = zalloc<Attribute>();
      if (!attribute) return false;
      attribute->Prev = last;
      (last ? last->Next : node->Attributes) = attribute;
      last = attribute;
      if (!copyText(from->Name, attribute->Name) || !copyText(from->Value, attribute->Value))
        return false;
    }
    return true;
  }

  To *parent_;
  To *last_ = nullptr;
  To *root_ = nullptr;
  size_t depth_ = 0;
};

template <class From, class To>
To *copyTree(const From *first, To *outerParent) noexcept {
  TreeCopy<From, To> copy(outerParent);
  if (walkInDocumentOrder(first, copy)) return copy.root();
  release(copy.root());
  return nullptr;
}

}  // namespace
}  // namespace kx::v1

extern "C" {

XML_NODE *convertXML2toXML1(const XML_NODE2 *Node) noexcept {
  return kx::v1::copyTree<XML_NODE2, XML_NODE>(Node, nullptr);
}

XML_NODE2 *convertXML1toXML2(const XML_NODE *Node, XML_NODE2 *Parent) noexcept {
  return kx::v1::copyTree<XML_NODE, XML_NODE2>(Node, Parent);
}

}  // extern "C"
