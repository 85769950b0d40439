// The scanner's memory of start tags that failed to end. Such a tag is read
// again from every '<' inside it, and each of those walks goes through the
// same attributes to the same failure: on a long run of broken tags that is
// quadratic. So the points a failed walk passed through (where an attribute
// begins, and where its name ends) are remembered, and a later walk that
// reaches one fails at once. A walk that asked the open elements whether an
// end tag closes one depends on the answer: its points are kept apart, only
// until the sink reports that an answer it gave has changed (a new
// generation), and only within one content scan.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "base/position_set.hpp"

namespace kx {

template <class Unit>
class FailedWalks {
 public:
  // One walk through a start tag, as the memo sees it.
  struct Walk {
    const Unit *stop = nullptr;  // where it failed; null within the name
    bool dependent = false;      // it relied on what is open
    bool unwatched = false;      // memory ran out for watching an answer
    bool fresh = false;          // it passed a point no walk had passed
  };

  FailedWalks(const Unit *begin, const Unit *end) noexcept : begin_(begin), end_(end) {}

  // No failed walk was remembered yet, the usual case: walks ask nothing.
  bool empty() const noexcept { return !known_.ready(); }

  // A new content scan: what the last sink answered does not hold here.
  void newScan() noexcept { dependent_.clear(); }

  // Before a walk: the dependent points hold for one generation only.
  void follow(uint64_t generation) noexcept {
    if (!empty() && generation != generation_) {
      dependent_.clear();
      generation_ = generation;
    }
  }

  // Whether a remembered walk passed through p; when marking, p becomes a
  // point of the walk being marked.
  template <bool kMark>
  bool passed(const Unit *p, Walk &walk) noexcept {
    const size_t at = static_cast<size_t>(p - begin_);
    if (known_.has(at)) return true;
    if (dependent_.has(at)) {
      walk.dependent = true;
      return true;
    }
    walk.fresh = true;
    if constexpr (kMark) (walk.dependent ? dependent_ : known_).add(at);
    return false;
  }

  // Whether the walk from lt that failed is to be walked again, marking its
  // points. Short failures are cheap to repeat and are not remembered until
  // a long one is; the sets are made then, and false with *noMemory set
  // when that fails. One that failed at the first point it reached would
  // mark nothing.
  bool worthMarking(const Unit *lt, const Walk &failed, uint64_t generation,
                    bool *noMemory) noexcept {
    if (!failed.stop) return false;
    if (!empty()) return failed.fresh;
    if (failed.stop - lt < kRememberFrom) return false;
    const size_t count = static_cast<size_t>(end_ - begin_) + 1;
    // known_ made last: it alone says whether the memo is in use.
    if (!dependent_.make(count) || !known_.make(count)) {
      *noMemory = true;
      return false;
    }
    generation_ = generation;
    return true;
  }

 private:
  static constexpr ptrdiff_t kRememberFrom = 256;
  const Unit *begin_, *end_;
  PositionSet known_;        // points of failed walks that relied on nothing open
  PositionSet dependent_;    // points of failed walks that relied on what is open
  uint64_t generation_ = 0;  // the generation the dependent points hold for
};

}  // namespace kx
