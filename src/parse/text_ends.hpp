// End tags that a start tag's reading ran into. The text an element's
// content is read in ends at the first end tag that closes an open
// element, wherever it stands; a start tag read across one is broken there,
// and the text inside it is read again as content. Such an end tag stays
// the end of the text for that reading too: a processing instruction,
// CDATA section or comment that begins before it must close before it.
// Each one holds from the '<' of the broken tag to its own '<', and a later
// one found inside lies before it (it is found within the same text), so
// they form a stack with the nearest on top, and each is pushed and popped
// once.
#pragma once

#include "base/work_array.hpp"

namespace kx {

template <class Unit>
class TextEnds {
 public:
  void clear() noexcept { ends_.clear(); }

  // The end tag at lt ended the text of a tag read from `from`. False
  // when memory ran out.
  [[nodiscard]] bool add(const Unit *from, const Unit *lt) noexcept {
    passed(from);
    if (!ends_.empty() && ends_.back() <= lt) {
      // One that does not lie before the nearest: the nearest no longer
      // closed an element when this tag was read, which only a given-up
      // element's own end tag can cause (no reading defines that case);
      // the nearest holds.
      return true;
    }
    return ends_.push(lt);
  }

  // Where the text that a construct beginning at p is read in ends: the
  // nearest such end tag after p, else end.
  const Unit *after(const Unit *p, const Unit *end) noexcept {
    passed(p);
    return ends_.empty() ? end : ends_.back();
  }

 private:
  void passed(const Unit *p) noexcept {
    while (!ends_.empty() && ends_.back() <= p) ends_.pop();
  }

  WorkArray<const Unit *> ends_;
};

}  // namespace kx
