// One left-to-right pass over a document's units that reports its markup to
// a sink: text (character data and CDATA bodies, in document order), start
// tags with their attribute spans, and end tags. Processing instructions are
// dropped; comments are dropped, or kept as text when the scanner is told
// so. A sink that wants to know where the dropped constructs and a CDATA
// section's markers lie has the optional events (scanner_sink.hpp).
// Everything found is a span into the text, so nothing is allocated here
// except the reusable array of attribute spans.
#pragma once

#include "base/work_array.hpp"
#include "parse/failed_walks.hpp"
#include "parse/scanner_sink.hpp"
#include "parse/text_ends.hpp"
#include "text/text_units.hpp"

namespace kx {

// The text ends with a zero unit at end (every text the engine reads is
// zero-terminated), which stops the loops over names and blanks without a
// bounds test of their own.
template <class Unit>
class Scanner {
 public:
  // commentsAreText keeps "<!--...-->" in the content, markers included,
  // and nothing inside one is a tag.
  Scanner(const Unit *begin, const Unit *end, bool commentsAreText) noexcept
      : begin_(begin), end_(end), commentsAreText_(commentsAreText), failed_(begin, end) {}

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
    newSink();
    for (;;) {
      const Unit *q = findUnit(p, end_, Unit('<'));
      if (!q || q + 1 == end_) return false;
      const Unit *n = q + 1;
      Answer a = Answer::kContinue;
      if (*n == Unit('!')) {
        if (startsWith(n, end_, "![CDATA[")) {
          const Unit *close = cdataEnd_.find(n + 8, end_, end_);
          if (!close) return false;
          p = close + 3;
          if constexpr (HasCdata<Events, Unit>) a = events.cdata(q, {n + 8, close}, p);
        } else if (startsWith(n, end_, "!--")) {
          const Unit *close = commentEnd_.find(q + 2, end_, end_);
          if (!close) return false;
          p = close + 3;
          if constexpr (HasComment<Events, Unit>) a = events.comment(q, p);
        } else {
          p = startsWith(n, end_, "!DOCTYPE") ? afterDoctype(n + 8) : afterGt(n);
          if (!p) return false;
          if constexpr (HasDeclaration<Events, Unit>) a = events.declaration(q, p);
        }
      } else if (*n == Unit('?')) {
        const Unit *close = piEnd_.find(n + 1, end_, end_);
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

  // Content from p on, reported to sink. Returns kContinue when the text
  // ran out, else the answer that ended the scan.
  template <ScannerSink<Unit> Sink>
  Answer content(const Unit *p, Sink &sink) noexcept {
    newSink();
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
          const Unit *close = cdataEnd_.find(body, end_, ends_.after(q, end_));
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
          const Unit *close = commentEnd_.find(q + 2, end_, ends_.after(q, end_));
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
        const Unit *close = piEnd_.find(n + 1, end_, ends_.after(q, end_));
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
  template <OpenElements<Unit> Open>
  bool startTagAt(const Unit *lt, StartTag<Unit> &tag, Open &open) noexcept {
    if (!readStartTag(lt, tag, open)) return false;
    tag.attributes = {attributes_.data(), attributes_.data() + attributes_.size()};
    tag.attributeOverflow = attributeOverflow_;
    return true;
  }

  // "<" name, attributes, ">" at lt. A quote opens a value only after "=",
  // and a '>' inside a value does not end the tag. The tag is read within
  // the text of the element it stands in, which ends at the first end tag
  // that open.closesOpen() says closes an open element, inside a value or
  // not: a quote that does not close before that point opens no value, the
  // tag then ends at the first '>' after the quote, and the list is
  // malformed. No such '>', or such an end tag outside a value, makes the
  // '<' text. Either way that end tag stays the end of the text for what is
  // read again inside the tag as content (TextEnds).
  template <OpenElements<Unit> Open>
  bool readStartTag(const Unit *lt, StartTag<Unit> &tag, Open &open) noexcept {
    failed_.follow(open.generation());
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

  using Walk = typename FailedWalks<Unit>::Walk;

  // What was learnt from the answers of the last sink does not hold for the next.
  void newSink() noexcept {
    failed_.newScan();
    ends_.clear();
    nameRun_.answered = false;
  }

  // The closing marker of a construct, each found once: a search from
  // within [from, found] of the last one found gives the same, so reading
  // '<' after '<' of constructs cut short by a text end stays linear.
  template <size_t N>
  class MarkerEnd {
   public:
    explicit MarkerEnd(const char (&marker)[N]) noexcept : finder_(marker) {}
    // The first marker from p, if it ends before limit (which is at most end).
    const Unit *find(const Unit *p, const Unit *end, const Unit *limit) noexcept {
      if (!found_ || p < from_ || p > found_) {
        const Unit *f = finder_.find(p, end);
        if (!f) return nullptr;
        from_ = p;
        found_ = f;
      }
      return found_ + (N - 1) <= limit ? found_ : nullptr;
    }

   private:
    Finder<Unit, N> finder_;
    const Unit *from_ = nullptr, *found_ = nullptr;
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
    // Whether a failed walk passed through at; never asked in the usual
    // case, where none was remembered.
    const bool remembering = !failed_.empty();
    auto passedBefore = [&](const Unit *at) {
      return remembering && failed_.template passed<kMark>(at, walk);
    };
    for (;;) {
      while (isBlank(*p)) ++p;
      if (p == end_) return walk.stop = p, false;
      if (*p == Unit('>')) break;
      if (passedBefore(p)) return walk.stop = p, false;
      if (*p == Unit('/')) {
        ++p;
        continue;
      }
      const Unit *nameBegin = p;
      const Unit *lastLt;
      p = attributeNameEnd(p, first, &lastLt);
      first = false;
      const Unit *nameEnd = p;
      // An end tag in the name part is no attribute: it may end the text.
      if (lastLt && runEndsText<kMark>(lastLt, open, walk)) return brokenAt(lt, lastLt, walk);
      if (p != nameBegin && passedBefore(p)) return walk.stop = p, false;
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
          if (limit != end_ && !ends_.add(lt, limit)) return outOfMemory_ = true, false;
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

  // Walks the failed tag again, marking its points, when the memo wants it.
  template <class Open>
  void remember(const Unit *lt, StartTag<Unit> &tag, Open &open, const Walk &failed) noexcept {
    if (!failed_.worthMarking(lt, failed, open.generation(), &outOfMemory_)) return;
    Walk again;
    again.dependent = failed.dependent;
    walkStartTag<true>(lt, tag, open, again);
    if (again.unwatched) outOfMemory_ = true;
  }

  // Where an attribute name from p ends, and in *lastLt the last '<' in
  // it (null for none): only that one can begin an end tag, whose name
  // would run to the attribute name's end. A run of name units holds the
  // first attribute of every '<' in it that begins a tag, so the last first
  // run found is kept.
  const Unit *attributeNameEnd(const Unit *p, bool first, const Unit **lastLt) noexcept {
    if (p >= nameRun_.b && p <= nameRun_.e) {
      *lastLt = nameRun_.lastLt >= p ? nameRun_.lastLt : nullptr;
      return nameRun_.e;
    }
    const Unit *e = p, *lt = nullptr;
    for (;; ++e) {
      while (!hasClass(*e, kAttrStop | kNameEnd)) ++e;  // a blank, '=', '>', '/' or '<'
      if (*e == Unit('<'))
        lt = e;
      else if (*e != Unit('/'))
        break;
    }
    if (first) nameRun_ = {p, e, lt};  // a new run: nothing asked of it yet
    *lastLt = lt;
    return e;
  }

  // Whether an end tag at q closes an open element, which ends the text the
  // tag is read in. The walk relies on the answer.
  template <bool kMark, class Open>
  bool endsText(const Unit *q, Open &open, Walk &walk) const noexcept {
    EndTag<Unit> tag;
    if (q[1] != Unit('/') || !readEndTag(q, tag)) return false;
    walk.dependent = true;
    if constexpr (kMark) walk.unwatched |= !open.watch(tag);
    return open.closesOpen(tag);
  }

  // As endsText, for the '<' an attribute name holds. Every tag that begins
  // inside the first run found asks of the same end tag at its end, so
  // that one is read once and its answer kept while open reports no
  // change: a name kept for that is watched.
  template <bool kMark, class Open>
  bool runEndsText(const Unit *q, Open &open, Walk &walk) noexcept {
    NameRun &run = nameRun_;
    if (q != run.lastLt) return endsText<kMark>(q, open, walk);
    if (!run.read) {
      run.read = true;
      run.isEndTag = q[1] == Unit('/') && readEndTag(q, run.endTag);
    }
    if (!run.isEndTag) return false;
    walk.dependent = true;
    if (run.answered && run.generation == open.generation()) return run.closes;
    const bool watched = open.watch(run.endTag);
    if constexpr (kMark) walk.unwatched |= !watched;
    run.closes = open.closesOpen(run.endTag);
    run.answered = watched;
    run.generation = open.generation();
    return run.closes;
  }

  // The walk from lt ran into the end tag at at, outside a value: it fails,
  // and that end tag ends the text for what is read again inside.
  bool brokenAt(const Unit *lt, const Unit *at, Walk &walk) noexcept {
    if (!ends_.add(lt, at)) outOfMemory_ = true;
    walk.stop = at;
    return false;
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
      if (*q == closing || endsText<kMark>(q, open, walk)) return q;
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
  FailedWalks<Unit> failed_;
  struct NameRun {
    const Unit *b, *e, *lastLt;
    bool read = false, isEndTag = false;  // whether an end tag begins at lastLt
    EndTag<Unit> endTag{};
    bool answered = false, closes = false;  // closesOpen(endTag), for one sink's generation
    uint64_t generation = 0;
  } nameRun_{};
  TextEnds<Unit> ends_;
  MarkerEnd<4> cdataEnd_{"]]>"};
  MarkerEnd<4> commentEnd_{"-->"};
  MarkerEnd<3> piEnd_{"?>"};
  Finder<Unit, 2> gt_{">"};
};

}  // namespace kx
