// The writer: a tree (a node, its descendants and its following siblings)
// into one output buffer, in document order, with an explicit stack, so the
// cost is linear and the C stack stays flat for any depth or width. Every
// few dozen nodes it asks the cache for the records and texts of the next
// ones (read_ahead.hpp), so that the misses of a scattered tree overlap.
//
// Two layouts. Compact: no white space between elements. Indented: one
// element per line, four spaces per level of depth, and a node carrying a
// comment marker (its first attribute named CMTNODE that has a value) is
// written inside an XML comment; with children, the whole subtree lies in
// that one comment. No comment holds two dashes together. By default the
// depth counts Parent links, so a subtree keeps the indentation it has in
// its whole tree; Depth::kFromFirst counts levels from the first node, for
// trees whose Parent links may be missing.
//
// The writer is generic over the tree form through TreeForm<Node>: the
// version-2 operations instantiate it over XML_NODE2 (to_xml_string.hpp);
// the version-1 and legacy 8-bit writers over XML_NODE with Char8Encoder
// (to_text8.hpp).
//
// The tree is only read while writing. The markers consumed by the indented
// layout are collected and removed afterwards with consumeMarkers(), so a
// write that fails leaves the tree as it was.
#pragma once

#include <stddef.h>

#include "base/growable.hpp"
#include "base/status.hpp"
#include "tree/tree_form.hpp"
#include "tree/tree_text.hpp"
#include "write/output_text.hpp"
#include "write/pending_ends.hpp"
#include "write/read_ahead.hpp"

namespace kx {

enum class Layout { kCompact, kIndented };
enum class Depth { kFromLinks, kFromFirst };
// kWellFormed writes a content that would read as markup as CDATA; kAsMarkup
// writes every content as it stands.
enum class Contents { kWellFormed, kAsMarkup };

template <class Node>
struct MarkerUse {
  Node *node;
  typename TreeForm<Node>::Attribute *marker;
};

// Whether a name reads CMTNODE, in whatever encoding it is.
[[gnu::noinline]] inline bool namesCommentMarker(const TreeText &name) noexcept {
  return sameCharacters(name, "CMTNODE");
}

// A node's comment marker: its first attribute whose name reads CMTNODE
// and that has a value; NULL when there is none.
template <class Node>
typename TreeForm<Node>::Attribute *commentMarker(typename TreeForm<Node>::Attribute *a) noexcept {
  for (; a; a = a->Next) {
    if (!a->Name || !a->Value) continue;
    const TreeText name = TreeForm<Node>::textOf(a->Name);
    // Most names differ at the first character; read that one unit first.
    if (name.firstUnit() == 'C' && namesCommentMarker(name)) return a;
  }
  return nullptr;
}

template <class Node>
size_t depthOf(const Node *n) noexcept {
  size_t d = 0;
  for (const Node *p = n->Parent; p; p = p->Parent) ++d;
  return d;
}

template <class Node, class Encoder>
class TreeWriter {
  using Tree = TreeForm<Node>;
  using Attribute = typename Tree::Attribute;
  static constexpr size_t kNoRegion = static_cast<size_t>(-1);

  struct Indent {
    const Node *parent;
    size_t depth;
    bool opensComment;
  };

 public:
  TreeWriter(OutputText<Encoder> &out, Layout layout, Growable<MarkerUse<Node>> *markers,
             Depth depth = Depth::kFromLinks, Contents contents = Contents::kWellFormed) noexcept
      : out_(out),
        indented_(layout == Layout::kIndented),
        fromLinks_(depth == Depth::kFromLinks),
        cdata_(contents == Contents::kWellFormed),
        markers_(markers) {}

  Status write(Node *first) noexcept {
    PendingEnds<Node> ends;
    Growable<Indent> indents;  // theirs, in the indented layout
    ReadAhead<Node> readAhead;
    Node *n = first;
    const Node *chainParent = first->Parent;  // the Parent expected of nodes in the current chain
    size_t chainDepth = indented_ && fromLinks_ ? depthOf(first) : 0;
    for (;;) {
      readAhead.at(n, ends.nexts());
      const size_t depth = !indented_                                ? 0
                           : !fromLinks_ || n->Parent == chainParent ? chainDepth
                                                                     : depthOf(n);
      const TreeText name = Tree::textOf(n->Name);
      if (!name.present || name.empty()) return Status::kInvalid;

      Attribute *marker = indented_ ? commentMarker<Node>(n->Attributes) : nullptr;
      if (marker && markers_ && !markers_->push({n, marker})) return Status::kNoMemory;
      const bool opens = marker && region_ == kNoRegion;

      bool ok = true;
      if (indented_) ok = out_.repeat(' ', 4 * depth);
      if (opens) ok = ok && openComment(marker);
      ok = ok && out_.unit('<');
      const size_t nameAt = out_.size();
      ok = ok && out_.text(name);
      const size_t nameUnits = out_.size() - nameAt;
      const Status attributes = ok ? writeAttributes(n->Attributes, marker) : Status::kNoMemory;
      if (attributes != Status::kOk) return attributes;

      if (n->Children) {
        ok = out_.unit('>') && (!indented_ || out_.unit('\n'));
        if (!ok || !ends.push(n->Next, nameAt, nameUnits) ||
            (indented_ && !indents.push({n->Parent, depth, opens})))
          return Status::kNoMemory;
        chainParent = n;
        chainDepth = depth + 1;
        n = n->Children;
        continue;
      }
      const TreeText content = Tree::textOf(n->Content);
      if (content.present)
        ok = out_.unit('>') && writeContent(content) && out_.ascii("</") && out_.text(name) &&
             out_.unit('>');
      else
        ok = out_.ascii("/>");
      if (!ok || !finishLine(opens)) return Status::kNoMemory;

      Node *next = n->Next;
      while (!next) {
        if (ends.empty()) return Status::kOk;
        const typename PendingEnds<Node>::End f = ends.pop();
        const Indent in = indented_ ? indents.pop() : Indent{nullptr, 0, false};
        ok = (!indented_ || out_.repeat(' ', 4 * in.depth)) && out_.ascii("</") &&
             out_.again(f.nameAt, f.nameUnits) && out_.unit('>') && finishLine(in.opensComment);
        if (!ok) return Status::kNoMemory;
        chainParent = in.parent;
        chainDepth = in.depth;
        next = f.next;
      }
      n = next;
    }
  }

 private:
  // A content that would read as markup goes in a CDATA section, so that the
  // output is XML and reads back the same; inside a comment the writer made,
  // and in the legacy writer's contents (which hold comments as markup), it
  // stays as it is.
  bool writeContent(const TreeText &content) noexcept {
    const size_t from = out_.size();
    if (!out_.text(content)) return false;
    return !cdata_ || region_ != kNoRegion || out_.cdataIfNeeded(from);
  }

  bool openComment(Attribute *marker) noexcept {
    if (!out_.ascii("<!-- ")) return false;
    region_ = out_.size();
    const TreeText note = Tree::textOf(marker->Value);
    return note.empty() || (out_.text(note) && out_.unit(' '));
  }

  // Ends an element's last line: the comment it opened, then the line feed.
  bool finishLine(bool closesComment) noexcept {
    if (closesComment) {
      if (!out_.separateDashes(region_) || !out_.ascii(" -->")) return false;
      region_ = kNoRegion;
    }
    return !indented_ || out_.unit('\n');
  }

  Status writeAttributes(Attribute *a, const Attribute *skip) noexcept {
    for (; a; a = a->Next) {
      if (a == skip) continue;
      const Status s = writeAttribute(out_, a);
      if (s != Status::kOk) return s;
    }
    return Status::kOk;
  }

 public:
  // One attribute as a space, the name, "=" and the quoted value. A value
  // holding a double quote and no single quote goes in single quotes;
  // nothing is escaped.
  static Status writeAttribute(OutputText<Encoder> &out, const Attribute *a) noexcept {
    const TreeText name = Tree::textOf(a->Name), value = Tree::textOf(a->Value);
    if (!name.present) return Status::kInvalid;
    bool doubleQuote = false;
    if (!out.unit(' ') || !out.text(name) || !out.ascii("=\"")) return Status::kNoMemory;
    const size_t opening = out.size() - 1;
    if (!out.text(value, &doubleQuote)) return Status::kNoMemory;
    char quote = '"';
    if (doubleQuote && !value.holds('\'')) out[opening] = quote = '\'';
    return out.unit(quote) ? Status::kOk : Status::kNoMemory;
  }

 private:
  OutputText<Encoder> &out_;
  const bool indented_;
  const bool fromLinks_;
  const bool cdata_;
  Growable<MarkerUse<Node>> *markers_;
  size_t region_ = kNoRegion;  // where the open comment's body begins
};

template <class Node, class Encoder>
Status writeTree(Node *first, Layout layout, OutputText<Encoder> &out,
                 Growable<MarkerUse<Node>> *markers = nullptr, Depth depth = Depth::kFromLinks,
                 Contents contents = Contents::kWellFormed) noexcept {
  return TreeWriter<Node, Encoder>(out, layout, markers, depth, contents).write(first);
}

// Takes the markers that an indented write used out of their lists and
// releases them. The list's Prev links are not trusted (marking leaves the
// old head's Prev as it was), so each marker's predecessor is looked up.
template <class Node>
void consumeMarkers(Growable<MarkerUse<Node>> &markers) noexcept {
  for (MarkerUse<Node> &use : markers) {
    auto *before = use.node->Attributes == use.marker ? nullptr : use.node->Attributes;
    while (before && before->Next != use.marker) before = before->Next;
    (before ? before->Next : use.node->Attributes) = use.marker->Next;
    if (use.marker->Next) use.marker->Next->Prev = before;
    TreeForm<Node>::releaseAttribute(use.marker);
  }
  markers.clear();
}

}  // namespace kx
