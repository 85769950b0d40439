// One left-to-right pass over a document's units that reports its markup to
// a sink: text (character data and CDATA bodies, in document order), start
// tags with their attribute spans, and end tags. Processing instructions are
// dropped; comments are dropped, or kept as text when the scanner is told
// so. A sink that wants to know where the dropped constructs and a CDATA
// section's markers lie says so by having the optional events below.
// Everything found is a span into the text, so nothing is allocated here
// except the reusable array of attribute spans.
#pragma once

#include <concepts>

#include "base/position_set.hpp"
#include "base/work_array.hpp"
#include "text/text_units.hpp"

namespace kx {

template <class Unit>
struct AttributeSpan {
  Span<Unit> name, value;
};

template <class Unit>
struct StartTag {
  const Unit *lt;  // its '<'
  Span<Unit> name;
  const Unit *end;  // just after its '>'
  bool selfClosing;
  bool attributesValid;  // a malformed list gives the element no attributes
  // Valid until the next start tag is read: the spans live in the scanner.
  Span<AttributeSpan<Unit>> attributes;
  bool attributeOverflow;  // the list did not fit in memory
};

template <class Unit>
struct EndTag {
  const Unit *lt;
  Span<Unit> name;
  const Unit *end;
};

// What a sink answers to each event: read on, stop here, or give up.
enum class Answer { kContinue, kStop, kFail };

// What the scanner asks of the open elements, beside closesOpen(), for a
// sink whose answers stay the same through a scan: they never change, and
// there is nothing to watch.
struct SameAnswers {
  uint64_t generation() const noexcept { return 0; }
  template <class Tag>
  bool watch(const Tag &) const noexcept {
    return true;
  }
};

// Optional events, called only when the sink has them (so a sink without
// them pays nothing), each answering like the others:
//   cdata(lt, body, end): a CDATA section from its '<' at lt to end (just
//     after its "]]>"), reported in place of text(body) and also when the
//     body is empty; an opener without its end, which is dropped, is
//     reported with an empty body at the opener's end and end == body.b.
//   processingInstruction(lt, end): a "<?" ... "?>" construct, dropped.
//   comment(lt, end): a "<!--" ... "-->" construct that is dropped (kept
//     as text, a comment stays in the run of text and is not reported).
//   declaration(lt, end): before the first element only, a document type
//     declaration or any other "<!" or "<?" construct passed over up to its
//     '>'.
// In content these come in document order between the other events. Before
// the first element, firstElement(p, tag, sink) reports the constructs it
// passes over (processing instructions, CDATA sections, comments,
// declarations); whatever else lies between p and tag.lt is text that is
// no one's content. Any answer but continue there ends the search (false).
template <class Sink, class Unit>
concept HasCdata = requires(Sink &s, const Unit *p, Span<Unit> body) {
  { s.cdata(p, body, p) } -> std::same_as<Answer>;
};
template <class Sink, class Unit>
concept HasProcessingInstruction = requires(Sink &s, const Unit *p) {
  { s.processingInstruction(p, p) } -> std::same_as<Answer>;
};
template <class Sink, class Unit>
concept HasComment = requires(Sink &s, const Unit *p) {
  { s.comment(p, p) } -> std::same_as<Answer>;
};
template <class Sink, class Unit>
concept HasDeclaration = requires(Sink &s, const Unit *p) {
  { s.declaration(p, p) } -> std::same_as<Answer>;
};

// A sink of firstElement that wants none of its events.
struct NoPrologEvents {};

// The text ends with a zero unit at end (every text the engine reads is
// zero-terminated), which stops the loops over names and blanks without a
// bounds test of their own.
template <class Unit>
class Scanner {
 public:
  // commentsAreText keeps "<!--...-->" in the content, markers included,
  // and nothing inside one is a tag.
  Scanner(const Unit *begin, const Unit *end, bool commentsAreText) noexcept
      : begin_(begin), end_(end), commentsAreText_(commentsAreText) {}

  const Unit *begin() const noexcept { return begin_; }
  const Unit *end() const noexcept { return end_; }
  // Memory ran out while reading a start tag; the scan cannot go on.
  bool outOfMemory() const noexcept { return outOfMemory_; }

  // Before the first element: white space, text, processing instructions, a
  // document type declaration, CDATA sections and comments are passed over;
  // any other "<!" or "<?" construct up to its '>'. Finds the first start
  // tag with a name; false when there is none (or a construct is left open)
  // and when memory ran out. events may have the optional events above.
  bool firstElement(const Unit *p, StartTag<Unit> &tag) noexcept {
    NoPrologEvents none;
    return firstElement(p, tag, none);
  }
  template <class Events>
  bool firstElement(const Unit *p, StartTag<Unit> &tag, Events &events) noexcept {
    for (;;) {
      const Unit *q = findUnit(p, end_, Unit('<'));
      if (!q || q + 1 == end_) return false;
      const Unit *n = q + 1;
      Answer a = Answer::kContinue;
      if (*n == Unit('!')) {
        if (startsWith(n, end_, "![CDATA[")) {
          const Unit *close = cdataEnd_.find(n + 8, end_);
          if (!close) return false;
          p = close + 3;
          if constexpr (HasCdata<Events, Unit>) a = events.cdata(q, {n + 8, close}, p);
        } else if (startsWith(n, end_, "!--")) {
          const Unit *close = commentEnd_.find(q + 2, end_);
          if (!close) return false;
          p = close + 3;
          if constexpr (HasComment<Events, Unit>) a = events.comment(q, p);
        } else {
          p = startsWith(n, end_, "!DOCTYPE") ? afterDoctype(n + 8) : afterGt(n);
          if (!p) return false;
          if constexpr (HasDeclaration<Events, Unit>) a = events.declaration(q, p);
        }
      } else if (*n == Unit('?')) {
        const Unit *close = piEnd_.find(n + 1, end_);
        if (close) {
          p = close + 2;
          if constexpr (HasProcessingInstruction<Events, Unit>)
            a = events.processingInstruction(q, p);
        } else {
          p = afterGt(n);
          if (!p) return false;
          if constexpr (HasDeclaration<Events, Unit>) a = events.declaration(q, p);
        }
      } else {
        if (startTagAt(q, tag, nothingOpen)) return true;
        if (outOfMemory_) return false;
        p = n;
      }
      if (a != Answer::kContinue) return false;
    }
  }

  // Content from p on. The sink has text(b, e), startTag(tag) and
  // endTag(tag), each answering. Returns kContinue when the text ran out,
  // else the answer that ended the scan.
  template <class Sink>
  Answer content(const Unit *p, Sink &sink) noexcept {
    dependent_.clear();    // what the last sink answered does not hold for this one
    const Unit *text = p;  // start of the current run of character data
    const Unit *q = p;
    Answer a;
    auto flush = [&sink](const Unit *b, const Unit *e) {
      return b < e ? sink.text(b, e) : Answer::kContinue;
    };
    for (;;) {
      q = findUnit(q, end_, Unit('<'));
      if (!q) return flush(text, end_);
      const Unit *n = q + 1;
      if (n == end_) {
        q = n;
        continue;
      }
      const Unit c = *n;
      if (c == Unit('/')) {
        EndTag<Unit> tag;
        if (readEndTag(q, tag)) {
          if ((a = flush(text, q)) != Answer::kContinue ||
              (a = sink.endTag(tag)) != Answer::kContinue)
            return a;
          text = q = tag.end;
          continue;
        }
      } else if (c == Unit('!')) {
        if (startsWith(n, end_, "![CDATA[")) {
          if ((a = flush(text, q)) != Answer::kContinue) return a;
          const Unit *body = n + 8;
          const Unit *close = cdataEnd_.find(body, end_);
          // An opener without its end is dropped.
          const Unit *after = close ? close + 3 : body;
          if constexpr (HasCdata<Sink, Unit>)
            a = sink.cdata(q, {body, close ? close : body}, after);
          else if (close)
            a = flush(body, close);
          if (a != Answer::kContinue) return a;
          text = q = after;
          continue;
        }
        if (startsWith(n, end_, "!--")) {
          // "-->" may share the opener's dashes, as "<!-->" does.
          const Unit *close = commentEnd_.find(q + 2, end_);
          if (close) {
            if (commentsAreText_) {
              q = close + 3;  // stays in the run of text; nothing inside is a tag
            } else {
              if ((a = flush(text, q)) != Answer::kContinue) return a;
              if constexpr (HasComment<Sink, Unit>)
                if ((a = sink.comment(q, close + 3)) != Answer::kContinue) return a;
              text = q = close + 3;
            }
            continue;
          }
        }
      } else if (c == Unit('?')) {
        const Unit *close = piEnd_.find(n + 1, end_);
        if (close) {
          if ((a = flush(text, q)) != Answer::kContinue) return a;
          if constexpr (HasProcessingInstruction<Sink, Unit>)
            if ((a = sink.processingInstruction(q, close + 2)) != Answer::kContinue) return a;
          text = q = close + 2;
          continue;
        }
      } else {
        StartTag<Unit> tag;
        if (startTagAt(q, tag, sink)) {
          if ((a = flush(text, q)) != Answer::kContinue ||
              (a = sink.startTag(tag)) != Answer::kContinue)
            return a;
          text = q = tag.end;
          continue;
        }
        if (outOfMemory_) return Answer::kFail;
      }
      q = n;  // this '<' is text
    }
  }

  // A start tag at lt, carrying the spans of its attributes.
  template <class Open>
  bool startTagAt(const Unit *lt, StartTag<Unit> &tag, Open &open) noexcept {
    if (!readStartTag(lt, tag, open)) return false;
    tag.attributes = {attributes_.data(), attributes_.data() + attributes_.size()};
    tag.attributeOverflow = attributeOverflow_;
    return true;
  }

  // "<" name, attributes, ">" at lt. A quote opens a value only after "=",
  // and a '>' inside a value does not end the tag. The tag is read within
  // the text of the element it stands in, which ends at the first end tag
  // that open.closesOpen() says closes an open element: a quote that does
  // not close before that point opens no value, the tag then ends at the
  // first '>' after the quote, and the list is malformed. No such '>'
  // makes the '<' text.
  template <class Open>
  bool readStartTag(const Unit *lt, StartTag<Unit> &tag, Open &open) noexcept {
    if (known_.ready() && open.generation() != generation_) {
      dependent_.clear();
      generation_ = open.generation();
    }
    Walk walk;
    if (walkStartTag<false>(lt, tag, open, walk)) return true;
    remember(lt, tag, open, walk);
    return false;
  }

  // "</" name, optional white space, ">" at lt.
  bool readEndTag(const Unit *lt, EndTag<Unit> &tag) const noexcept {
    const Unit *p = lt + 2;
    const Unit *name = p;
    while (!hasClass(*p, kNameEnd)) ++p;
    if (p == name) return false;
    const Unit *nameEnd = p;
    while (isBlank(*p)) ++p;
    if (p == end_ || *p != Unit('>')) return false;
    tag = {lt, {name, nameEnd}, p + 1};
    return true;
  }

 private:
  // Before the root nothing is open, so nothing ends the text its tag is read in.
  struct NothingOpen : SameAnswers {
    bool closesOpen(const EndTag<Unit> &) const noexcept { return false; }
  } nothingOpen;

  // A start tag that fails to end is read again from every '<' inside it,
  // and each of those walks through the same attributes to the same
  // failure: on a long run of broken tags that is quadratic. So the points
  // a failed walk passed through (where an attribute begins, and where its
  // name ends) are remembered, and a later walk that reaches one fails at
  // once. A walk that asked open whether an end tag closes an element
  // depends on the answer: it is remembered only until open reports that
  // an answer it was given has changed, and only within one content scan.
  struct Walk {
    const Unit *stop = nullptr;  // where it failed
    bool dependent = false;      // it relied on what is open
    bool unwatched = false;      // memory ran out for watching an answer
  };

  template <bool kMark, class Open>
  bool walkStartTag(const Unit *lt, StartTag<Unit> &tag, Open &open, Walk &walk) noexcept {
    const Unit *p = lt + 1;
    const Unit *name = p;
    while (!hasClass(*p, kNameEnd)) ++p;
    if (p == name || p == end_ || *p == Unit('<')) return false;
    tag.lt = lt;
    tag.name = {name, p};
    attributes_.clear();
    attributeOverflow_ = false;
    bool valid = true, first = true;
    const bool remembering = known_.ready();  // no failed walk was remembered yet: the usual case
    for (;;) {
      while (isBlank(*p)) ++p;
      if (p == end_) return walk.stop = p, false;
      if (*p == Unit('>')) break;
      if (remembering && known<kMark>(p, walk)) return walk.stop = p, false;
      if (*p == Unit('/')) {
        ++p;
        continue;
      }
      const Unit *nameBegin = p;
      p = attributeNameEnd(p, first);
      first = false;
      const Unit *nameEnd = p;
      if (remembering && p != nameBegin && known<kMark>(p, walk)) return walk.stop = p, false;
      while (isBlank(*p)) ++p;
      if (p == end_ || *p != Unit('=')) {
        valid = false;
        continue;
      }
      ++p;
      while (isBlank(*p)) ++p;
      if (p < end_ && (*p == Unit('"') || *p == Unit('\''))) {
        const Unit *quote = p;
        const Unit *found = closingQuote<kMark>(quote, open, walk);
        if (*found != *quote) {  // the text ends first, at found
          const Unit *limit = found;
          const Unit *gt = findUnit(quote + 1, limit, Unit('>'));
          if (!gt) return walk.stop = limit, false;
          attributes_.clear();
          tag.end = gt + 1;
          tag.selfClosing = gt[-1] == Unit('/');
          tag.attributesValid = false;
          return true;
        }
        if (valid && !attributes_.push({{nameBegin, nameEnd}, {quote + 1, found}}))
          attributeOverflow_ = true;
        p = found + 1;
      } else {
        valid = false;
      }
    }
    if (!valid) attributes_.clear();
    tag.end = p + 1;
    tag.selfClosing = p[-1] == Unit('/');
    tag.attributesValid = valid && !attributes_.empty();
    return true;
  }

  // Whether a walk that failed passed through p (once any was remembered);
  // when marking, p is remembered as a point of this failed walk.
  template <bool kMark>
  bool known(const Unit *p, Walk &walk) noexcept {
    const size_t at = static_cast<size_t>(p - begin_);
    if (known_.has(at)) return true;
    if (dependent_.has(at)) {
      walk.dependent = true;
      return true;
    }
    if constexpr (kMark) (walk.dependent ? dependent_ : known_).add(at);
    return false;
  }

  // Walks the failed tag again, marking its points. Short failures are
  // cheap to repeat and are not remembered until a long one is.
  template <class Open>
  void remember(const Unit *lt, StartTag<Unit> &tag, Open &open, const Walk &failed) noexcept {
    if (!failed.stop) return;  // it failed within its name
    if (!known_.ready()) {
      if (failed.stop - lt < kRememberFrom) return;
      const size_t count = static_cast<size_t>(end_ - begin_) + 1;
      if (!known_.make(count) || !dependent_.make(count)) {
        outOfMemory_ = true;
        return;
      }
      generation_ = open.generation();
    }
    Walk again;
    again.dependent = failed.dependent;
    walkStartTag<true>(lt, tag, open, again);
    if (again.unwatched) outOfMemory_ = true;
  }

  // Where an attribute name from p ends. A run of name units holds the
  // first attribute of every '<' in it that begins a tag, so the end of
  // the last first run found is kept.
  const Unit *attributeNameEnd(const Unit *p, bool first) noexcept {
    if (p >= nameRun_.b && p <= nameRun_.e) return nameRun_.e;
    const Unit *e = p;
    while (!hasClass(*e, kAttrStop)) ++e;
    if (first) nameRun_ = {p, e};
    return e;
  }

  // The quote that closes the value opened at quote, unless the text the
  // tag is read in ends before it: then the '<' of the first end tag that
  // closes an open element, or end_ when there is no closing quote at all.
  // One pass looks for both; only a '<' is looked at more closely.
  template <bool kMark, class Open>
  const Unit *closingQuote(const Unit *quote, Open &open, Walk &walk) const noexcept {
    const Unit closing = *quote;
    for (const Unit *q = quote + 1;; ++q) {
      q = findEither(q, end_, closing, Unit('<'));
      if (!q) return end_;
      if (*q == closing) return q;
      EndTag<Unit> tag;
      if (q[1] == Unit('/') && readEndTag(q, tag)) {
        walk.dependent = true;
        if constexpr (kMark) walk.unwatched |= !open.watch(tag);
        if (open.closesOpen(tag)) return q;
      }
    }
  }

  // Just after the first '>' from p; null when there is none.
  const Unit *afterGt(const Unit *p) noexcept {
    const Unit *gt = gt_.find(p, end_);
    return gt ? gt + 1 : nullptr;
  }

  // After "<!DOCTYPE": up to its '>', an internal subset in brackets whole.
  const Unit *afterDoctype(const Unit *p) const noexcept {
    bool subset = false;
    for (; p < end_; ++p) {
      if (subset) {
        if (*p == Unit(']')) subset = false;
      } else if (*p == Unit('[')) {
        subset = true;
      } else if (*p == Unit('>')) {
        return p + 1;
      }
    }
    return nullptr;
  }

  const Unit *begin_, *end_;
  bool commentsAreText_;
  WorkArray<AttributeSpan<Unit>> attributes_;
  bool attributeOverflow_ = false;
  bool outOfMemory_ = false;
  static constexpr ptrdiff_t kRememberFrom = 256;
  PositionSet known_;        // points of failed walks that relied on nothing open
  PositionSet dependent_;    // points of failed walks that relied on what is open
  uint64_t generation_ = 0;  // open's generation the dependent points hold for
  Span<Unit> nameRun_{};
  Finder<Unit, 4> cdataEnd_{"]]>"};
  Finder<Unit, 4> commentEnd_{"-->"};
  Finder<Unit, 3> piEnd_{"?>"};
  Finder<Unit, 2> gt_{">"};
};

}  // namespace kx
