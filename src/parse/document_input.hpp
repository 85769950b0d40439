// A document as the scanner reads it: the caller's units where they can be
// read as they are, otherwise one working copy. UTF-16 behind a byte-order
// mark is decoded into characters, the UTF-8 mark of a UTF-8 document and a
// leading U+FEFF of a wchar_t document are skipped, bad UTF-8 is replaced
// by U+FFFD (so that equal names compare equal and no removal can join
// broken bytes into a character), and comments are removed.
#pragma once

#include <stddef.h>

#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "base/status.hpp"
#include "base/work_array.hpp"
#include "text/text_units.hpp"

namespace kx {

struct DocumentText {
  const unsigned char *bytes = nullptr;  // 8-bit and UTF-8, unless decoded from UTF-16
  const wchar_t *units = nullptr;        // wchar_t, or decoded from UTF-16
  size_t length = 0;
  Owned<void> copy;  // the decoded or repaired copy, when one was made
  WorkBlock pages;   // the copy without comments, when the caller's text had them
};

// Where the units of a text without its comments came from in the caller's
// text: every removal leaves a point from which on the units are the
// caller's from a later place. Offsets count units; the caller's begin
// after any byte-order mark (skipped says how many units that was). A copy
// decoded from UTF-16 or repaired from bad UTF-8 is not mapped back.
class CommentMap {
 public:
  struct Point {
    size_t out, in;
  };
  // A removed comment, "<!--" to "-->", in the caller's units. One that
  // re-joined an opener holds the comments it swallowed.
  struct Range {
    size_t from, to;
  };

  // The caller's unit that the unit at out came from.
  size_t source(size_t out) const noexcept {
    const size_t next = firstPast(out, &Point::out);
    return next == 0 ? out : points_[next - 1].in + (out - points_[next - 1].out);
  }

  // The inverse: where the caller's unit in stands in the text without
  // comments, for a unit no removal took out.
  size_t output(size_t in) const noexcept {
    const size_t next = firstPast(in, &Point::in);
    return next == 0 ? in : points_[next - 1].out + (in - points_[next - 1].in);
  }

  // A removal ended at unit in; the output goes on at unit out. False
  // when memory ran out.
  bool removed(size_t out, size_t in) noexcept {
    const size_t from = source(out);
    while (!points_.empty() && points_.back().out >= out) points_.pop();
    while (!comments_.empty() && comments_.back().from >= from) comments_.pop();
    return points_.push({out, in}) && comments_.push({from, in});
  }

  Span<Point> points() const noexcept { return whole(points_); }
  Span<Range> comments() const noexcept { return whole(comments_); }
  bool mapped = true;  // false when the text was a decoded or repaired copy
  size_t skipped = 0;

 private:
  // The first point whose place (of the output, or of the caller's text)
  // lies past x; the points go up in both.
  size_t firstPast(size_t x, size_t Point::*place) const noexcept {
    size_t lo = 0, hi = points_.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (points_[mid].*place <= x) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  template <class T>
  static Span<T> whole(const WorkArray<T> &items) noexcept {
    const T *first = items.empty() ? nullptr : &items[0];
    return {first, first + items.size()};
  }

  WorkArray<Point> points_;
  WorkArray<Range> comments_;
};

// Invalid: an empty text, or a comment without its end. A map, when given,
// learns where the comments were.
Status prepareDocument(const XML_STRING &document, DocumentText &text,
                       CommentMap *map = nullptr) noexcept;

}  // namespace kx
