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
// and, when it has the member, of each start tag after the root element,
// which the parser does not read:
//   elementAfterRoot(lt, nameEnd)
// Instructions, CDATA sections and the document type declaration come from
// the scanner's own events.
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
    Prolog prolog{*this};
    if (!scanner.firstElement(from, rootTag, prolog))
      return scanner.outOfMemory() || prolog.failed ? Status::kNoMemory : Status::kInvalid;
    cursor_ = rootTag.lt;
    if (startTag(rootTag) != Answer::kContinue) return Status::kNoMemory;
    if (!rootTag.selfClosing) {
      if (scanner.content(rootTag.end, *this) == Answer::kFail) return Status::kNoMemory;
      while (!stack_.empty()) {
        if (!giveUp()) return Status::kNoMemory;
      }
    }
    // After the root the parser reads nothing; its instructions and comments are still nodes.
    Epilog epilog{{}, *this};
    if (scanner.content(cursor_, epilog) == Answer::kFail || !commentsBefore(kEndOfText))
      return Status::kNoMemory;
    return Status::kOk;
  }

  // One start tag read again on its own, where record() reported an
  // element (lt in the text's units): the model is told of it and of its
  // attributes as record() told them, and of nothing else. Invalid when no
  // start tag begins there.
  Status recordStartTag(const Unit *lt) noexcept {
    if (lt < text_.b || lt >= text_.e || *lt != Unit('<')) return Status::kInvalid;
    Scanner<Unit> scanner(text_.b, text_.e, false);
    StartTag<Unit> tag;
    if (!scanner.firstElement(lt, tag))
      return scanner.outOfMemory() ? Status::kNoMemory : Status::kInvalid;
    if (tag.lt != lt) return Status::kInvalid;
    if (tag.attributeOverflow) return Status::kNoMemory;
    return tellTag(tag) ? Status::kOk : Status::kNoMemory;
  }

  // Scanner sink.
  Answer text(const Unit *b, const Unit *e) noexcept { return pieces(b, e, false); }

  // A CDATA section whole; an opener without its end is dropped, as by the builder.
  Answer cdata(const Unit *lt, Span<Unit> body, const Unit *after) noexcept {
    if (after == body.b) return Answer::kContinue;
    if (!commentsBefore(at(lt))) return Answer::kFail;
    if (!body.empty() && pieces(body.b, body.e, true) != Answer::kContinue) return Answer::kFail;
    if (!swallowedBefore(end(after))) return Answer::kFail;
    cursor_ = after;
    return Answer::kContinue;
  }

  Answer processingInstruction(const Unit *lt, const Unit *after) noexcept {
    if (!commentsBefore(at(lt)) || !model_.instruction(at(lt), end(after)) ||
        !swallowedBefore(end(after)))
      return Answer::kFail;
    cursor_ = after;
    return Answer::kContinue;
  }

  // Character data from b to e, parted where a comment was removed.
  Answer pieces(const Unit *b, const Unit *e, bool cdata) noexcept {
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
    if (!commentsBefore(at(tag.lt))) return Answer::kFail;
    if (tag.attributeOverflow || !tellTag(tag)) return Answer::kFail;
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
    return matcher_.endCloses(stack_.back().entry, tag.name);
  }
  bool watch(const EndTag<Unit> &tag) noexcept { return matcher_.watchName(tag.name); }
  uint64_t generation() const noexcept { return matcher_.generation(); }

  Answer endTag(const EndTag<Unit> &tag) noexcept {
    if (!commentsBefore(at(tag.lt))) return Answer::kFail;
    cursor_ = tag.end;
    const int32_t entry = matcher_.endEntry(stack_.back().entry, tag.name);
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

  // The model told of a start tag and its attributes.
  bool tellTag(const StartTag<Unit> &tag) noexcept {
    // A tag without attributes is not valid either; one whose list was
    // malformed has more than blanks and a '/' after its name.
    bool read = tag.attributesValid;
    for (const Unit *p = tag.name.e; !read && p < tag.end - 1; ++p) {
      if (*p != Unit('/') && !isBlank(*p)) break;
      read = p + 1 == tag.end - 1;
    }
    if (!model_.element(at(tag.lt), end(tag.name.e), end(tag.end), tag.selfClosing,
                        read || tag.name.e == tag.end - 1))
      return false;
    if (tag.attributesValid) {
      for (const AttributeSpan<Unit> *a = tag.attributes.b; a < tag.attributes.e; ++a) {
        if (!model_.attribute(at(a->name.b), end(a->name.e), startOf(a->value), endOf(a->value)))
          return false;
      }
    }
    return true;
  }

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

  // Comments of the internal subset stay in the declaration's bytes, which
  // a write copies whole: they are neither nodes nor swallowed markup. (An
  // opener inside a literal there is found by reading the text both ways.)
  bool commentsWithin(size_t x) noexcept {
    const auto comments = map_.comments();
    while (comment_ < comments.size() && comments.b[comment_].from < x) ++comment_;
    return true;
  }

  // Before the root: the document type declaration, instructions and
  // (through the removal) comments; a failed answer is memory run out.
  struct Prolog {
    SpanRecorder &recorder;
    bool failed = false;
    Answer processingInstruction(const Unit *lt, const Unit *after) noexcept {
      return answer(recorder.processingInstruction(lt, after));
    }
    Answer declaration(const Unit *lt, const Unit *after) noexcept {
      if (!startsWith(lt, after, "<!DOCTYPE")) return Answer::kContinue;
      return answer(recorder.commentsBefore(recorder.at(lt)) &&
                            recorder.model_.doctype(recorder.at(lt), recorder.end(after)) &&
                            recorder.commentsWithin(recorder.end(after))
                        ? Answer::kContinue
                        : Answer::kFail);
    }
    Answer answer(Answer a) noexcept {
      failed = a != Answer::kContinue;
      return a;
    }
  };

  // After the root: its instructions, read by the same scanner; what else
  // stands there the tree does not hold.
  struct Epilog : SameAnswers {
    SpanRecorder &recorder;
    Answer text(const Unit *, const Unit *) noexcept { return Answer::kContinue; }
    Answer startTag(const StartTag<Unit> &tag) noexcept {
      if constexpr (requires { recorder.model_.elementAfterRoot(size_t{}, size_t{}); }) {
        if (!recorder.commentsBefore(recorder.at(tag.lt)) ||
            !recorder.model_.elementAfterRoot(recorder.at(tag.lt), recorder.end(tag.name.e)))
          return Answer::kFail;
      }
      return Answer::kContinue;
    }
    Answer endTag(const EndTag<Unit> &) noexcept { return Answer::kContinue; }
    bool closesOpen(const EndTag<Unit> &) const noexcept { return false; }
    Answer processingInstruction(const Unit *lt, const Unit *after) noexcept {
      return recorder.processingInstruction(lt, after);
    }
  };

  Model &model_;
  Span<Unit> text_;
  const CommentMap &map_;
  NameMatcher<Unit> matcher_;
  WorkArray<Open> stack_;
  const Unit *cursor_ = nullptr;  // where the last event ended
  size_t comment_ = 0;            // the next comment to report
};

}  // namespace kx
