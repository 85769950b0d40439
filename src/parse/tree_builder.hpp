// Builds the tree from the scanner's events, on an explicit stack of open
// elements (no recursion follows the input). The builder is the scanner's
// sink; it is handed the scanner for a run and keeps nothing of it.
//
// An element is opened at its start tag on the assumption that its end tag
// lies within its parent. When the matcher pairs an end tag with an element
// lower on the stack, or the text (or the parent) ends first, the elements
// above are given up: each gets no content and no children, its would-be
// children become its following siblings, and its text stays the parent's
// (the pieces of text are one stack shared by all open elements, so that
// needs no copying). Parent links of moved nodes are fixed once, when the
// element that finally holds them closes. Every node is reachable from the
// root at every moment, so a failure releases the tree in one call.
#pragma once

#include <stdlib.h>

#include "base/cache_hints.hpp"
#include "base/work_array.hpp"
#include "parse/content_text.hpp"
#include "parse/name_matcher.hpp"
#include "parse/scanner.hpp"

namespace kx {

// Links the records of a start tag's attributes at *first in order; false
// when memory ran out (what was made is linked there, ready for release).
template <class Tree, class Unit>
bool attachAttributes(const Tree &tree, Span<AttributeSpan<Unit>> spans,
                      typename Tree::Attribute **first) noexcept {
  using Attribute = typename Tree::Attribute;
  Attribute *last = nullptr;
  for (const AttributeSpan<Unit> *s = spans.b; s < spans.e; ++s) {
    const AttributeSpan<Unit> &span = *s;
    auto *a = static_cast<Attribute *>(::malloc(sizeof(Attribute)));
    if (!a) return false;
    *a = Attribute{};
    a->Prev = last;
    (last ? last->Next : *first) = a;
    last = a;
    a->Name = tree.text(&span.name, 1);
    if (!a->Name) return false;
    a->Value = tree.text(&span.value, 1);
    if (!a->Value) return false;
  }
  return true;
}

template <class Unit, class Tree>
class TreeBuilder {
  using Node = typename Tree::Node;

 public:
  // nestSameName: an element ends at the end tag that balances it, not at
  // the first end tag of its name.
  TreeBuilder(Tree tree, bool nestSameName) noexcept : tree_(tree), matcher_(nestSameName) {
    static_assert(ScannerSink<TreeBuilder, Unit>);
  }
  TreeBuilder(const TreeBuilder &) = delete;
  TreeBuilder &operator=(const TreeBuilder &) = delete;

  // The document's root element from its start tag, and everything in it.
  // NULL when memory ran out (nothing is left allocated).
  Node *document(Scanner<Unit> &scanner, const StartTag<Unit> &rootTag) noexcept {
    Node *root = newNode(rootTag);
    if (!root) return nullptr;
    if (rootTag.selfClosing) return root;
    if (!open(root, root, rootTag.name)) {
      tree_.release(root);
      return nullptr;
    }
    if (scanner.content(rootTag.end, *this) == Answer::kFail) {
      tree_.release(root);
      return nullptr;
    }
    if (!stack_.empty()) {
      // No end tag balances the root: it keeps only its name and attributes.
      if (root->Children) tree_.release(root->Children);
      root->Children = nullptr;
    }
    return root;
  }

  // The elements of a whole text taken as the content of parent (which is
  // only linked to, not changed): their chain, and the text outside them in
  // pieces. False when memory ran out (nothing is left allocated).
  bool content(Scanner<Unit> &scanner, const Unit *from, Node *parent, Node **first,
               WorkArray<Span<Unit>> **outside) noexcept {
    *first = nullptr;
    outside_ = first;
    if (!open(parent, nullptr, {})) return false;
    if (scanner.content(from, *this) == Answer::kFail) {
      if (*first) tree_.release(*first);
      *first = nullptr;
      return false;
    }
    while (stack_.size() > 1) giveUp();
    fixParents(stack_[0]);
    *outside = &pieces_;
    return true;
  }

  // The scanner's sink (ScannerSink): the events, and the open elements'
  // question answered from the matcher.
  Answer text(const Unit *b, const Unit *e) noexcept {
    return pieces_.push({b, e}) ? Answer::kContinue : Answer::kFail;
  }

  Answer startTag(const StartTag<Unit> &tag) noexcept {
    Node *node = newNode(tag);
    if (!node) return Answer::kFail;
    Open &parent = stack_.back();
    node->Parent = parent.node;
    node->Prev = parent.last;
    if (parent.last) {
      parent.last->Next = node;
    } else {
      *(parent.entry != kNone ? &parent.node->Children : outside_) = node;
    }
    parent.last = node;
    if (tag.selfClosing) return Answer::kContinue;
    return open(node, node, tag.name) ? Answer::kContinue : Answer::kFail;
  }

  // Whether the end tag would end an element that is open now.
  bool closesOpen(const EndTag<Unit> &tag) noexcept {
    return matcher_.endCloses(stack_.back().entry, tag.name);
  }
  // A failed walk relies on what the end tag closes; false when memory ran
  // out for the name.
  bool watch(const EndTag<Unit> &tag) noexcept { return matcher_.watchName(tag.name); }
  uint64_t generation() const noexcept { return matcher_.generation(); }

  Answer endTag(const EndTag<Unit> &tag) noexcept {
    const Open &top = stack_.back();
    int32_t entry = top.entry != kNone && sameText(matcher_.name(top.entry), tag.name)
                        ? top.entry
                        : matcher_.find(tag.name);
    if (entry == kNone) return Answer::kContinue;  // no start tag of that name waits: skipped
    const int32_t depth = matcher_.end(entry);
    if (depth == kNone) return Answer::kContinue;
    while (stack_.size() - 1 > static_cast<size_t>(depth)) giveUp();
    if (!close()) return Answer::kFail;
    // The root has closed: the rest is not read.
    return stack_.empty() ? Answer::kStop : Answer::kContinue;
  }

 private:
  struct Open {
    // The element (or the outside parent, for a whole text: then its entry
    // is kNone and its first child is linked at outside_).
    Node *node;
    Node *last;      // its last child so far
    Node *moved;     // first of the children moved in from given-up elements
    size_t pieces;   // where its text begins on the stack of pieces
    int32_t entry;   // its name's entry in the matcher
    int32_t record;  // its start tag waiting there
  };

  // NULL when memory ran out.
  Node *newNode(const StartTag<Unit> &tag) noexcept {
    if (tag.attributeOverflow) return nullptr;
    auto *node = static_cast<Node *>(::malloc(sizeof(Node)));
    if (!node) return nullptr;
    *node = Node{};
    node->Name = tree_.text(&tag.name, 1);
    if (!node->Name ||
        (tag.attributesValid && !attachAttributes(tree_, tag.attributes, &node->Attributes))) {
      tree_.release(node);
      return nullptr;
    }
    return node;
  }

  bool open(Node *node, Node *named, const Span<Unit> &name) noexcept {
    int32_t entry = kNone, record = kNone;
    if (named) {
      entry = matcher_.intern(name);
      if (entry == kNone) return false;
      record = matcher_.wait(entry, static_cast<int32_t>(stack_.size()));
      if (record == kNone) return false;
    }
    return stack_.push({node, nullptr, nullptr, pieces_.size(), entry, record});
  }

  // The elements below close next; on a deep tree their nodes were made
  // long ago and have left the cache. Fetching the one kAhead below at each
  // close buys overlapping those misses with the closes above it.
  void fetchLaterCloses() const noexcept {
    if (stack_.size() > kAhead) fetchForWriting(stack_[stack_.size() - 1 - kAhead].node);
  }

  // The element on top ends here: its text becomes its content.
  bool close() noexcept {
    Open &top = stack_.back();
    fetchLaterCloses();
    size_t first;
    Span<Unit> *pieces = pieces_.data() + top.pieces;
    const size_t count = trimPieces(pieces, pieces_.size() - top.pieces, &first);
    top.node->Content = tree_.text(pieces + first, count);
    if (!top.node->Content) return false;
    pieces_.truncate(top.pieces);
    fixParents(top);
    stack_.pop();
    return true;
  }

  // The element on top has no end tag within its parent.
  void giveUp() noexcept {
    const Open top = stack_.pop();
    matcher_.detach(top.record);
    Open &parent = stack_.back();
    if (Node *children = top.node->Children) {
      top.node->Children = nullptr;
      top.node->Next = children;
      children->Prev = top.node;
      parent.last = top.last;
      if (!parent.moved) parent.moved = children;
    }
  }

  static void fixParents(const Open &open) noexcept {
    for (Node *n = open.moved; n; n = n->Next) n->Parent = open.node;
  }

  static constexpr size_t kAhead = 16;

  Tree tree_;
  Node **outside_ = nullptr;  // where the chain of a whole text's elements begins
  NameMatcher<Unit> matcher_;
  WorkArray<Open> stack_;
  WorkArray<Span<Unit>> pieces_;
};

}  // namespace kx
