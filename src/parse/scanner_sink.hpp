// What the scanner reports and asks, written down once: the events a sink
// receives, the question it answers about the elements open around the
// text, and the answers that steer the scan. The tree builder, the text
// queries and any other reader of the scanner's events model ScannerSink.
#pragma once

#include <stdint.h>

#include <concepts>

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

// What a sink answers to each event: read on (kContinue), end the scan
// here with what was read (kStop), or give up, memory having run out
// (kFail). The scan returns the answer that ended it, kContinue when the
// text ran out.
enum class Answer { kContinue, kStop, kFail };

// The open-elements question. A start tag is read within the text of the
// element it stands in, and that text ends at the first end tag that
// closes an element open now:
//   closesOpen(tag): whether the end tag would end an element open now;
//     it takes nothing.
//   generation(): a number that moves on whenever an answer closesOpen()
//     gave for a watched name changes; the scanner forgets what it built
//     on answers of an older generation.
//   watch(tag): the scanner builds on closesOpen(tag) and wants a new
//     generation when that answer changes; false when memory ran out for
//     watching (the scan then fails).
template <class Open, class Unit>
concept OpenElements = requires(Open &open, const EndTag<Unit> &tag) {
  { open.closesOpen(tag) } -> std::same_as<bool>;
  { open.generation() } -> std::same_as<uint64_t>;
  { open.watch(tag) } -> std::same_as<bool>;
};

// A sink whose answers to closesOpen() stay the same through a scan: they
// never change, and there is nothing to watch.
struct SameAnswers {
  uint64_t generation() const noexcept { return 0; }
  template <class Tag>
  bool watch(const Tag &) const noexcept {
    return true;
  }
};

// The events, in document order, each answered:
//   text(b, e): a run of character data (never empty), or a CDATA body.
//   startTag(tag): a start tag or empty-element tag, with its attributes.
//   endTag(tag): an end tag, whether or not it closes anything.
// Processing instructions and CDATA markers are dropped, and comments
// unless the scanner keeps them as text; what lies between two events and
// is no event's is one of these.
template <class Sink, class Unit>
concept ScannerSink = OpenElements<Sink, Unit> &&
    requires(Sink &sink, const Unit *p, const StartTag<Unit> &start, const EndTag<Unit> &end) {
  { sink.text(p, p) } -> std::same_as<Answer>;
  { sink.startTag(start) } -> std::same_as<Answer>;
  { sink.endTag(end) } -> std::same_as<Answer>;
};

// Optional events, called only when the sink has them (so a sink without
// them pays nothing), each answered as the others are:
//   cdata(lt, body, end): a CDATA section from its '<' at lt to end (just
//     after its "]]>"), reported in place of text(body), also when the body
//     is empty; an opener without its end, which is dropped, is reported
//     with an empty body at the opener's end and end == body.b.
//   processingInstruction(lt, end): a "<?" ... "?>" construct, dropped.
//   comment(lt, end): a "<!--" ... "-->" construct that is dropped (a
//     comment kept as text stays in its run of text and is not reported).
//   declaration(lt, end): before the first element only, a document type
//     declaration or any other "<!" or "<?" construct passed over up to its
//     '>'.
// Before the first element, Scanner::firstElement(p, tag, events) reports
// the constructs it passes over; whatever else lies between p and tag.lt is
// text that is no element's content. Any answer but kContinue there ends
// the search, which then finds nothing.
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

// The events of firstElement for a caller that wants none of them.
struct NoPrologEvents {};

}  // namespace kx
