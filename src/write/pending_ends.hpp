// The writer's stack of the elements whose end tags are still to come,
// packed. An end tag is written long after its node was read: on a deep
// tree the node and its name have left the cache by then, so everything the
// end needs is kept here, the name as the place of its copy in the start
// tag. What the packing buys: a level takes 8 bytes (the name's place and
// length and whether a next sibling waits share one word; the next siblings
// wait on a stack of their own, and so do the place and length of the rare
// name too long or too far into the text for that word), so a deep tree's
// stack stays small: fewer pages to fault in, less to copy when it grows.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "base/growable.hpp"

namespace kx {

template <class Node>
class PendingEnds {
 public:
  struct End {
    Node *next;  // the element's next sibling, NULL when none
    size_t nameAt, nameUnits;
  };

  bool empty() const noexcept { return ends_.empty(); }
  // False when a stack cannot grow; the write stops there.
  [[nodiscard]] bool push(Node *next, size_t nameAt, size_t nameUnits) noexcept {
    uint64_t end = next ? kHasNext : 0;
    if (next && !nexts_.push(next)) return false;
    if (nameUnits < kLongName && nameAt < kFarthest) {
      end |= uint64_t{nameAt} << kPlaceShift | nameUnits;
    } else {
      if (!longNames_.push(nameAt) || !longNames_.push(nameUnits)) return false;
      end |= kLongName;
    }
    return ends_.push(end);
  }
  End pop() noexcept {
    const uint64_t end = ends_.pop();
    End e{(end & kHasNext) ? nexts_.pop() : nullptr, static_cast<size_t>(end >> kPlaceShift),
          static_cast<size_t>(end & kLongName)};
    if (e.nameUnits == kLongName) {
      e.nameUnits = longNames_.pop();
      e.nameAt = longNames_.pop();
    }
    return e;
  }
  // The next siblings still to come, the innermost last.
  const Growable<Node *> &nexts() const noexcept { return nexts_; }

 private:
  static constexpr unsigned kPlaceShift = 16;
  static constexpr uint64_t kLongName = (uint64_t{1} << 15) - 1, kHasNext = uint64_t{1} << 15,
                            kFarthest = uint64_t{1} << (64 - kPlaceShift);
  Growable<uint64_t> ends_;
  Growable<Node *> nexts_;
  Growable<size_t> longNames_;
};

}  // namespace kx
