// Removes comments in one pass, with the result of searching for the first
// "<!--" from the start of the text again after every removal: the text
// joined around a removed comment can form a new opener (as "<!<!--x-->--"
// does), which is then a comment too. The output never runs ahead of the
// input, so the work can be done in place.
#pragma once

#include <string.h>

#include "base/status.hpp"
#include "text/text_units.hpp"

namespace kx {

// What a caller that does not ask where the removals were is told.
struct NoRemovalNotes {
  bool operator()(size_t, size_t) const noexcept { return true; }
};

// Reads n units at src and writes the text without comments to dst (which
// may be src). *length receives the units written. A comment left open
// fails, with the comments before it removed and the rest kept as it was.
// After each removal, removed(out, in) hears that the output from unit out
// on is the input from unit in on (out may lie before earlier such points,
// when a removal re-joined an opener); false from it fails with kNoMemory.
template <class Unit, class Notes = NoRemovalNotes>
Status removeCommentsFrom(const Unit *src, size_t n, Unit *dst, size_t *length,
                          Notes removed = {}) noexcept {
  const Unit *end = src + n;
  const Unit *r = src;
  Unit *w = dst;
  Finder<Unit, 4> close("-->");
  auto opensComment = [&]() {
    return w - dst >= 4 && w[-4] == Unit('<') && w[-3] == Unit('!') && w[-2] == Unit('-');
  };
  for (;;) {
    // An opener can only be completed by a dash.
    const Unit *dash = findUnit(r, end, Unit('-'));
    const Unit *upTo = dash ? dash + 1 : end;
    const size_t run = static_cast<size_t>(upTo - r);
    if (w != r) memmove(w, r, run * sizeof(Unit));
    w += run;
    r = upTo;
    if (!dash) break;
    if (!opensComment()) continue;
    // The comment runs to the first "-->" from its start, which may use the
    // opener's own dashes.
    const Unit *last;
    if (r < end && *r == Unit('>')) {
      last = r;
    } else {
      const Unit *found = close.find(r - 1, end);
      if (!found) {
        const size_t rest = static_cast<size_t>(end - r);
        if (w != r) memmove(w, r, rest * sizeof(Unit));
        *length = static_cast<size_t>(w - dst) + rest;
        return Status::kInvalid;
      }
      last = found + 2;
    }
    w -= 4;
    r = last + 1;
    if (!removed(static_cast<size_t>(w - dst), static_cast<size_t>(r - src)))
      return Status::kNoMemory;
  }
  *length = static_cast<size_t>(w - dst);
  return Status::kOk;
}

}  // namespace kx
