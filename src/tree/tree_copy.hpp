// Copying a tree (a node, its subtree and its later siblings) into either
// tree form, on the flat document-order walk. The copy gets the back links
// of a parsed tree: Parent of every node, Prev of every node and attribute.
// Each new node and attribute is linked into the copy before its texts are
// made, so a failure anywhere releases exactly what was built by releasing
// the copy's root, and the result is then NULL.
#pragma once

#include "base/memory.hpp"
#include "tree/tree_form.hpp"
#include "tree/tree_walk.hpp"

namespace kx {

// copyString(from, to&) makes one string of the copy: a missing string
// stays missing (to untouched); false means memory ran out.
template <class From, class To, class CopyString>
class TreeCopy {
 public:
  TreeCopy(To *outerParent, CopyString &copyString) noexcept
      : parent_(outerParent), copyString_(copyString) {}

  bool enter(const From *from) noexcept {
    To *node = zalloc<To>();
    if (!node) return false;
    node->Parent = parent_;
    node->Prev = last_;
    (last_ ? last_->Next : depth_ ? parent_->Children : root_) = node;
    last_ = node;
    return copyString_(from->Name, node->Name) && copyString_(from->Content, node->Content) &&
           copyAttributes(from->Attributes, node);
  }
  // The way back up is the copy's own Parent links.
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
  using Attribute = typename TreeForm<To>::Attribute;

  template <class FromAttribute>
  bool copyAttributes(const FromAttribute *from, To *node) noexcept {
    Attribute *last = nullptr;
    for (; from; from = from->Next) {
      Attribute *attribute = zalloc<Attribute>();
      if (!attribute) return false;
      attribute->Prev = last;
      (last ? last->Next : node->Attributes) = attribute;
      last = attribute;
      if (!copyString_(from->Name, attribute->Name) || !copyString_(from->Value, attribute->Value))
        return false;
    }
    return true;
  }

  To *parent_;
  To *last_ = nullptr;
  To *root_ = nullptr;
  size_t depth_ = 0;
  CopyString &copyString_;
};

// The copy of first and what follows it; its top-level nodes point to
// outerParent (which is not changed). NULL for a NULL first.
template <class To, class From, class CopyString>
To *copyTree(const From *first, To *outerParent, CopyString copyString) noexcept {
  TreeCopy<From, To, CopyString> copy(outerParent, copyString);
  if (walkInDocumentOrder(first, copy)) return copy.root();
  TreeForm<To>::release(copy.root());
  return nullptr;
}

}  // namespace kx
