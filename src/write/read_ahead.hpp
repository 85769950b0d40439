// The writer's read-ahead: every kAhead nodes, the records and texts of the
// next kAhead nodes of the walk are asked of the cache all together. What it
// buys: a tree built in a heap that other trees used lies scattered over
// it, and written one node after the other each of its records and texts
// would be a miss of its own in turn; a few short loops over many nodes
// keep many of those misses in flight at once.
#pragma once

#include <stddef.h>

#include "base/cache_hints.hpp"
#include "base/growable.hpp"
#include "tree/tree_form.hpp"

namespace kx {

template <class Node>
class ReadAhead {
 public:
  // Called at each node n the writer enters; nexts are the next siblings
  // still to come, the innermost last.
  void at(Node *n, const Growable<Node *> &nexts) noexcept {
    if (untilNext_-- != 0) return;
    fetchBatch(n, nexts);
    untilNext_ = kAhead - 1;
  }

 private:
  using Attribute = typename TreeForm<Node>::Attribute;
  static constexpr size_t kAhead = 32;

  // The next kAhead nodes from n on: their records, then the texts and
  // attributes those point to, then the attributes' texts. The walk here
  // follows the writer's own: it goes back up through the siblings it saw
  // on the way down, then through those still to come.
  static void fetchBatch(Node *n, const Growable<Node *> &nexts) noexcept {
    Node *batch[kAhead], *later[kAhead];
    size_t count = 0, pending = 0, waiting = nexts.size();
    while (n && count < kAhead) {
      batch[count++] = n;
      if (n->Children) {
        later[pending++] = n->Next;
        n = n->Children;
        continue;
      }
      n = n->Next;
      while (!n && (pending || waiting)) n = pending ? later[--pending] : nexts[--waiting];
    }
    for (size_t i = 0; i < count; ++i) {
      request(batch[i]->Name);
      request(batch[i]->Content);
      request(batch[i]->Attributes);
    }
    for (size_t i = 0; i < count; ++i) {
      requestText(batch[i]->Name);
      requestText(batch[i]->Content);
      for (const Attribute *a = batch[i]->Attributes; a; a = a->Next) {
        request(a->Name);
        request(a->Value);
      }
    }
    for (size_t i = 0; i < count; ++i)
      for (const Attribute *a = batch[i]->Attributes; a; a = a->Next) {
        requestText(a->Name);
        requestText(a->Value);
      }
  }
  static void request(const void *p) noexcept {
    if (p) fetchSoon(p);
  }
  // The text a string record points to; a plain text was asked for with its node.
  template <class String>
  static void requestText(const String *s) noexcept {
    if constexpr (requires { s->Data; }) {
      if (s) request(s->Data);
    }
  }

  size_t untilNext_ = 0;  // nodes still to enter before the next batch
};

}  // namespace kx
