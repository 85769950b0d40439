// Where every node of a document lies in the caller's text, as the tree
// builder reads it: one more sink of the scanner beside the builder and the
// text queries. It pairs end tags with start tags by the same matcher and
// the same rules as the builder, so the elements it reports are the tree's,
// and it maps every place back through the comment removal, so the places
// are the caller's units. It keeps nothing per node: a model is told of
// each node in document order and stores what it needs.
//
// The model answers false when memory ran out; it is told, all offsets in
// the caller's units (after any byte-order mark):
//   declaration(end)                      the XML declaration ends at end
//   doctype(from, to)                     the document type declaration
//   element(lt, nameEnd, end, selfClosing, attributesRead)
//                                         a start tag; an empty one closes at once
//   attribute(name, nameEnd, value, valueEnd)  one of its attributes, in order
//   endElement(lt, end)                   the end tag of the open element
//   givenUp()                             the open element has no end tag within its parent
//   text(from, to, cdata)                 character data, or a CDATA section's characters
//   comment(from, to)                     "<!--" to "-->" between other nodes
//   swallowed(at)                         a comment removed from inside a tag, a
//                                         CDATA section or a processing instruction
//   instruction(from, to)                 "<?" to "?>"
#pragma once

#include "base/status.hpp"
#include "base/work_array.hpp"
#include "parse/document_input.hpp"
#include "parse/name_matcher.hpp"
#include "parse/parse_document.hpp"
#include "parse/scanner.hpp"

namespace kx {

template <class Unit, class Model>
class SpanRecorder {
 public:
  // text: the document without its comments, as prepareDocument left it;
  // map: where its units came from.
  SpanRecorder(Model &model, Span<Unit> text, const CommentMap &map) noexcept
      : model_(model), text_(text), map_(map), matcher_(true) {}
  SpanRecorder(const SpanRecorder &) = delete;
  SpanRecorder &operator=(const SpanRecorder &) = delete;

  // The whole document. Invalid when it has no declaration or no element,
  // as the parser finds.
  Status record() noexcept {
    const Unit *from = afterDeclaration(text_);
    if (!from) return Status::kInvalid;
    if (!model_.declaration(end(from))) return Status::kNoMemory;
    Scanner<Unit> scanner(text_.b, text_.e, false);
    StartTag<Unit> rootTag;
    if (!scanner.firstElement(from, rootTag))
      return scanner.outOfMemory() ? Status::kNoMemory : Status::kInvalid;
    if (!prolog(from, rootTag.lt)) return Status::kNoMemory;
    cursor_ = rootTag.lt;
    if (startTag(rootTag) != Answer::kContinue) return Status::kNoMemory;
    if (!rootTag.selfClosing) {
      if (scanner.content(rootTag.end, *this) == Answer::kFail) return Status::kNoMemory;
      while (!stack_.empty()) {
        if (!giveUp()) return Status::kNoMemory;
      }
    }
    // After the root the parser reads nothing; its instructions and comments are still nodes.
    if (!instructionsIn(cursor_, text_.e) || !commentsBefore(kEndOfText)) return Status::kNoMemory;
    return Status::kOk;
  }

  // Scanner sink.
  Answer text(const Unit *b, const Unit *e) noexcept {
    const bool cdata = b - cursor_ >= 9 && startsWith(b - 9, text_.e, "<![CDATA[") &&
                       startsWith(e, text_.e, "]]>");
    if (!instructionsIn(cursor_, b)) return Answer::kFail;
    // A removed comment parts the text the scanner saw as one.
    const auto points = map_.points();
    const CommentMap::Point *p = points.b;
    const size_t from = static_cast<size_t>(b - text_.b), to = static_cast<size_t>(e - text_.b);
    {
      size_t lo = 0, hi = points.size();
      while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (points.b[mid].out <= from) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      p = points.b + lo;
    }
    const Unit *piece = b;
    for (; p < points.e && p->out < to; ++p) {
      if (!piece_(piece, text_.b + p->out, cdata)) return Answer::kFail;
      piece = text_.b + p->out;
    }
    if (!piece_(piece, e, cdata)) return Answer::kFail;
    cursor_ = e;
    return Answer::kContinue;
  }

  Answer startTag(const StartTag<Unit> &tag) noexcept {
    if (!instructionsIn(cursor_, tag.lt) || !commentsBefore(at(tag.lt))) return Answer::kFail;
    if (tag.attributeOverflow) return Answer::kFail;
    if (!model_.element(at(tag.lt), end(tag.name.e), end(tag.end), tag.selfClosing,
                        tag.attributesValid))
      return Answer::kFail;
    if (tag.attributesValid) {
      for (const AttributeSpan<Unit> *a = tag.attributes.b; a < tag.attributes.e; ++a) {
        if (!model_.attribute(at(a->name.b), end(a->name.e), startOf(a->value), endOf(a->value)))
          return Answer::kFail;
      }
    }
    if (!swallowedBefore(end(tag.end))) return Answer::kFail;
    cursor_ = tag.end;
    if (tag.selfClosing) return Answer::kContinue;
    const int32_t entry = matcher_.intern(tag.name);
    if (entry == kNone) return Answer::kFail;
    const int32_t record = matcher_.wait(entry, static_cast<int32_t>(stack_.size()));
    if (record == kNone || !stack_.push({entry, record})) return Answer::kFail;
    return Answer::kContinue;
  }

  bool closesOpen(const EndTag<Unit> &tag) noexcept {
    return matcher_.wouldClose(tag.name, stack_.back().entry);
  }
  bool watch(const EndTag<Unit> &tag) noexcept { return matcher_.watchName(tag.name); }
  uint64_t generation() const noexcept { return matcher_.generation(); }

  Answer endTag(const EndTag<Unit> &tag) noexcept {
    if (!instructionsIn(cursor_, tag.lt) || !commentsBefore(at(tag.lt))) return Answer::kFail;
    cursor_ = tag.end;
    const int32_t entry = matcher_.findEnded(tag.name, stack_.back().entry);
    if (entry == kNone) return Answer::kContinue;  // closes nothing: skipped, as the builder does
    const int32_t depth = matcher_.end(entry);
    if (depth == kNone) return Answer::kContinue;
    while (stack_.size() - 1 > static_cast<size_t>(depth)) {
      if (!giveUp()) return Answer::kFail;
    }
    if (!model_.endElement(at(tag.lt), end(tag.end)) || !swallowedBefore(end(tag.end)))
      return Answer::kFail;
    stack_.pop();
    return stack_.empty() ? Answer::kStop : Answer::kContinue;
  }

 private:
  struct Open {
    int32_t entry, record;
  };
  static constexpr size_t kEndOfText = ~size_t{0};

  // The caller's unit of the unit at p, and the end of a span ending at e.
  size_t at(const Unit *p) const noexcept { return map_.source(static_cast<size_t>(p - text_.b)); }
  size_t end(const Unit *e) const noexcept { return e > text_.b ? at(e - 1) + 1 : 0; }
  size_t startOf(Span<Unit> s) const noexcept { return at(s.b); }
  size_t endOf(Span<Unit> s) const noexcept { return s.empty() ? at(s.b) : end(s.e); }

  bool giveUp() noexcept {
    const Open top = stack_.pop();
    matcher_.detach(top.record);
    return model_.givenUp();
  }

  bool piece_(const Unit *b, const Unit *e, bool cdata) noexcept {
    if (b == e) return true;
    if (!commentsBefore(at(b))) return false;
    if (!model_.text(at(b), end(e), cdata)) return false;
    return !cdata || swallowedBefore(end(e) + 3);
  }

  // The comments that end before the caller's unit x are nodes of their own.
  bool commentsBefore(size_t x) noexcept {
    const auto comments = map_.comments();
    for (; comment_ < comments.size() && comments.b[comment_].from < x; ++comment_) {
      if (!model_.comment(comments.b[comment_].from, comments.b[comment_].to)) return false;
    }
    return true;
  }
  // Those that begin before x lay inside the markup that ends there.
  bool swallowedBefore(size_t x) noexcept {
    const auto comments = map_.comments();
    for (; comment_ < comments.size() && comments.b[comment_].from < x; ++comment_)
      model_.swallowed(comments.b[comment_].from);
    return true;
  }

  // What the scanner passed over between two of its events: processing
  // instructions, and the markers of CDATA sections.
  bool instructionsIn(const Unit *p, const Unit *e) noexcept {
    for (;;) {
      const Unit *q = findUnit(p, e, Unit('<'));
      if (!q) return true;
      if (q + 1 < e && q[1] == Unit('?')) {
        const Unit *close = piEnd_.find(q + 2, e);
        if (close) {
          if (!commentsBefore(at(q)) || !model_.instruction(at(q), end(close + 2)) ||
              !swallowedBefore(end(close + 2)))
            return false;
          p = close + 2;
          continue;
        }
      }
      p = q + 1;
    }
  }

  // Between the declaration and the root: the document type declaration
  // (whose internal subset may hold what looks like instructions), and
  // instructions and comments around it.
  bool prolog(const Unit *p, const Unit *rootLt) noexcept {
    for (;;) {
      const Unit *q = findUnit(p, rootLt, Unit('<'));
      if (!q) return instructionsIn(p, rootLt);
      if (!startsWith(q, rootLt, "<!DOCTYPE")) {
        p = q + 1;
        continue;
      }
      if (!instructionsIn(p, q) || !commentsBefore(at(q))) return false;
      const Unit *close = q + 9;
      for (bool subset = false; close < rootLt; ++close) {
        if (*close == Unit(subset ? ']' : '[')) {
          subset = !subset;
        } else if (!subset && *close == Unit('>')) {
          break;
        }
      }
      if (close == rootLt) return true;
      if (!model_.doctype(at(q), end(close + 1)) || !swallowedBefore(end(close + 1))) return false;
      return instructionsIn(close + 1, rootLt);
    }
  }

  Model &model_;
  Span<Unit> text_;
  const CommentMap &map_;
  NameMatcher<Unit> matcher_;
  WorkArray<Open> stack_;
  const Unit *cursor_ = nullptr;  // where the last event ended
  size_t comment_ = 0;            // the next comment to report
  Finder<Unit, 3> piEnd_{"?>"};
};

}  // namespace kx
