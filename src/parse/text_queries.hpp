// Sinks that ask one question of a text while the scanner reads it: where
// the first start tag of a name stands, and where the end tag is that
// balances it. The exported steps are built on these and the builder.
#pragma once

#include "parse/scanner.hpp"

namespace kx {

template <class Unit>
struct FirstStartTag : SameAnswers {
  Span<Unit> name;
  bool found = false;
  StartTag<Unit> tag{};

  Answer text(const Unit *, const Unit *) noexcept { return Answer::kContinue; }
  Answer startTag(const StartTag<Unit> &t) noexcept {
    if (!sameText(t.name, name)) return Answer::kContinue;
    tag = t;
    found = true;
    return Answer::kStop;
  }
  Answer endTag(const EndTag<Unit> &) noexcept { return Answer::kContinue; }
  // Nothing is open in the text.
  bool closesOpen(const EndTag<Unit> &) const noexcept { return false; }
};

// Counts the start and end tags of the name after a start tag of it, or,
// without nesting, takes the first end tag of the name.
template <class Unit>
struct BalancingEndTag : SameAnswers {
  Span<Unit> name;
  bool nest;
  size_t depth = 1;
  bool found = false;
  EndTag<Unit> tag{};

  Answer text(const Unit *, const Unit *) noexcept { return Answer::kContinue; }
  Answer startTag(const StartTag<Unit> &t) noexcept {
    if (nest && !t.selfClosing && sameText(t.name, name)) ++depth;
    return Answer::kContinue;
  }
  Answer endTag(const EndTag<Unit> &t) noexcept {
    if (!sameText(t.name, name) || (nest && --depth > 0)) return Answer::kContinue;
    tag = t;
    found = true;
    return Answer::kStop;
  }
  // Only the element itself, and what nests in it under its name, is open.
  bool closesOpen(const EndTag<Unit> &t) const noexcept { return sameText(t.name, name); }
};

static_assert(ScannerSink<FirstStartTag<unsigned char>, unsigned char> &&
              ScannerSink<FirstStartTag<wchar_t>, wchar_t>);
static_assert(ScannerSink<BalancingEndTag<unsigned char>, unsigned char> &&
              ScannerSink<BalancingEndTag<wchar_t>, wchar_t>);

// The first element of the name in [begin, end) and its end tag, if any.
template <class Unit>
struct ElementSpan {
  bool found = false;  // a start tag of the name stands in the text
  StartTag<Unit> start{};
  bool closed = false;  // it is not an empty-element tag, and an end tag balances it
  EndTag<Unit> end{};
};

template <class Unit>
ElementSpan<Unit> findElement(Scanner<Unit> &scanner, Span<Unit> name, bool nestSameName) noexcept {
  ElementSpan<Unit> element;
  FirstStartTag<Unit> first{{}, name};
  scanner.content(scanner.begin(), first);
  if (!first.found) return element;
  element.found = true;
  element.start = first.tag;
  if (first.tag.selfClosing) return element;
  BalancingEndTag<Unit> balance{{}, name, nestSameName};
  scanner.content(first.tag.end, balance);
  element.closed = balance.found;
  element.end = balance.tag;
  return element;
}

}  // namespace kx
