// The scanner's events, read by a sink that writes each one down: what a
// start tag carries, what is text, and how a sink's answer ends the scan.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "parse/scanner.hpp"

namespace kx {
namespace {

using Unit = unsigned char;

std::string str(Span<Unit> s) { return std::string(reinterpret_cast<const char *>(s.b), s.size()); }

// Events as "T(text)", "S(name a=v ...)" with "/" for an empty-element tag
// and "!" for a list found malformed, and "E(name)".
struct Recorder : SameAnswers {
  std::string log;
  Answer answerToStart = Answer::kContinue;
  std::string open;  // the name whose end tag closes an element the text stands in

  bool closesOpen(const EndTag<Unit> &tag) const { return !open.empty() && str(tag.name) == open; }

  Answer text(const Unit *b, const Unit *e) {
    log += "T(" + str({b, e}) + ")";
    return Answer::kContinue;
  }
  Answer startTag(const StartTag<Unit> &tag) {
    log += "S(" + str(tag.name);
    for (const AttributeSpan<Unit> *a = tag.attributes.b; a < tag.attributes.e; ++a)
      log += " " + str(a->name) + "=" + str(a->value);
    if (!tag.attributesValid && !tag.attributes.empty()) log += " ?";
    log += std::string(tag.selfClosing ? "/" : "") + (tag.attributesValid ? "" : "!") + ")";
    return answerToStart;
  }
  Answer endTag(const EndTag<Unit> &tag) {
    log += "E(" + str(tag.name) + ")";
    return Answer::kContinue;
  }
};

static_assert(ScannerSink<Recorder, Unit>);

template <class Sink>
Answer scan(const char *text, Sink &sink, bool commentsAreText = false) {
  const auto *b = reinterpret_cast<const Unit *>(text);
  Scanner<Unit> scanner(b, b + strlen(text), commentsAreText);
  return scanner.content(b, sink);
}

TEST(Scanner, EventsOfContent) {
  struct Case {
    const char *text;
    const char *events;
  } cases[] = {
      {"<a x=\"1\" y='2'>t</a>", "S(a x=1 y=2)T(t)E(a)"},
      {"<a x=\"1>2\"/>", "S(a x=1>2/)"},        // a '>' inside a value is not the end
      {"<a x = \"1\" >", "S(a x=1)"},           // blanks around '='
      {"<a x=1 y=\"2\">", "S(a!)"},             // a value without quotes spoils the list
      {"<a x>", "S(a!)"},                       // so does a name without a value
      {"<a>", "S(a!)"},                         // no list at all is no valid list
      {"</a >", "E(a)"},                        // blanks before an end tag's '>'
      {"a < b <> c", "T(a < b <> c)"},          // a '<' that opens no tag is text
      {"x<![CDATA[<y>]]>z", "T(x)T(<y>)T(z)"},  // a CDATA body is text as it stands
      {"x<?pi <y>?>z", "T(x)T(z)"},             // processing instructions are dropped
      {"x<!--<y>-->z", "T(x)T(z)"},             // so are comments
      {"x<!-->z", "T(x)T(z)"},                  // "-->" may share the opener's dashes
  };
  for (const Case &c : cases) {
    Recorder sink;
    EXPECT_EQ(scan(c.text, sink), Answer::kContinue) << c.text;
    EXPECT_EQ(sink.log, c.events) << c.text;
  }
}

// Quotes pair only within the text the tag stands in, which ends at an end
// tag that closes an open element; a quote left open there opens no value.
TEST(Scanner, QuotesPairWithinTheTextOfTheOpenElement) {
  struct Case {
    const char *text;
    const char *open;
    const char *events;
  } cases[] = {
      {"<b x='>x</r>'", "r", "S(b!)T(x)E(r)T(')"},
      {"<b x='>x</r>'>", "", "S(b x=>x</r>)"},               // nothing open: the value runs on
      {"<b x='>x</r>'", "", "T(<b x='>x)E(r)T(')"},          // no '>' ends the tag: the '<' is text
      {"<b x=\"1\" y='>z</q>'>", "r", "S(b x=1 y=>z</q>)"},  // an end tag of no open element
      // Outside a value too, and the end tag stays the end of the text for
      // a construct opened inside the broken tag.
      {"<p </r>", "r", "T(<p )E(r)"},
      {"<p </q>>", "r", "S(p!)T(>)"},
      {"<b ='<?</r>?>", "r", "T(<b ='<?)E(r)T(?>)"},
      {"<b ='<![CDATA[</r>]]>", "r", "T(<b =')E(r)T(]]>)"},
      {"<b ='<?</r>?>", "", "S(b!)T(?>)"},  // nothing open: the tag ends at the first '>'
  };
  for (const Case &c : cases) {
    Recorder sink;
    sink.open = c.open;
    scan(c.text, sink);
    EXPECT_EQ(sink.log, c.events) << c.text << " open " << c.open;
  }
}

TEST(Scanner, CommentsAsTextStayInTheRunAndHideTags) {
  Recorder sink;
  scan("x<!--<y>-->z</w>", sink, true);
  EXPECT_EQ(sink.log, "T(x<!--<y>-->z)E(w)");
}

// A start tag's spans are the scanner's until the next start tag: a sink
// that stops at a tag still finds its attributes there.
TEST(Scanner, StoppingSinkKeepsTheTagItStoppedAt) {
  Recorder sink;
  sink.answerToStart = Answer::kStop;
  const char *text = "<a p=\"1\">t<b q=\"2\"/></a>";
  const auto *b = reinterpret_cast<const Unit *>(text);
  Scanner<Unit> scanner(b, b + strlen(text), false);
  EXPECT_EQ(scanner.content(b, sink), Answer::kStop);
  EXPECT_EQ(sink.log, "S(a p=1)");
}

TEST(Scanner, FailingSinkEndsTheScanWithFail) {
  Recorder sink;
  sink.answerToStart = Answer::kFail;
  EXPECT_EQ(scan("t<a/>u<b/>", sink), Answer::kFail);
  EXPECT_EQ(sink.log, "T(t)S(a/!)");
}

// A sink with the optional events learns where each dropped construct and
// each CDATA section lies; it is told in place of the CDATA body's text.
struct SpanRecorder : Recorder {
  const Unit *base = nullptr;
  Answer answerToConstruct = Answer::kContinue;
  std::string span(const Unit *b, const Unit *e) const {
    return std::to_string(b - base) + "-" + std::to_string(e - base);
  }
  Answer cdata(const Unit *lt, Span<Unit> body, const Unit *end) {
    log += "C(" + span(lt, end) + " " + str(body) + ")";
    return answerToConstruct;
  }
  Answer processingInstruction(const Unit *lt, const Unit *end) {
    log += "P(" + span(lt, end) + ")";
    return answerToConstruct;
  }
  Answer comment(const Unit *lt, const Unit *end) {
    log += "K(" + span(lt, end) + ")";
    return answerToConstruct;
  }
  Answer declaration(const Unit *lt, const Unit *end) {
    log += "D(" + span(lt, end) + ")";
    return answerToConstruct;
  }
};

TEST(Scanner, OptionalEventsTellWhereDroppedConstructsLie) {
  struct Case {
    const char *text;
    const char *events;
  } cases[] = {
      {"x<![CDATA[<y>]]>z", "T(x)C(1-16 <y>)T(z)"},
      {"<![CDATA[]]>", "C(0-12 )"},
      {"x<![CDATA[y", "T(x)C(1-10 )T(y)"},  // an opener without its end, dropped
      {"x<?pi <y>?>z<!--c-->w", "T(x)P(1-11)T(z)K(12-20)T(w)"},
      {"<?pi", "T(<?pi)"},  // no "?>": text
  };
  for (const Case &c : cases) {
    SpanRecorder sink;
    sink.base = reinterpret_cast<const Unit *>(c.text);
    EXPECT_EQ(scan(c.text, sink), Answer::kContinue) << c.text;
    EXPECT_EQ(sink.log, c.events) << c.text;
  }
  // Kept as text, a comment is not reported.
  SpanRecorder kept;
  kept.base = reinterpret_cast<const Unit *>("x<!--c-->");
  scan(reinterpret_cast<const char *>(kept.base), kept, true);
  EXPECT_EQ(kept.log, "T(x<!--c-->)");
  // Their answers end the scan as the others do.
  SpanRecorder stopping;
  stopping.answerToConstruct = Answer::kStop;
  stopping.base = reinterpret_cast<const Unit *>("a<?p?>b");
  EXPECT_EQ(scan(reinterpret_cast<const char *>(stopping.base), stopping), Answer::kStop);
  EXPECT_EQ(stopping.log, "T(a)P(1-6)");
}

// What stands before the root: each construct firstElement passes over.
TEST(Scanner, FirstElementReportsWhatItPassesOver) {
  const char *text = "<?xml v?> <!DOCTYPE r [<!ELEMENT r ANY>]><!--c--><![CDATA[x]]><!o><?o>t<r>";
  const auto *b = reinterpret_cast<const Unit *>(text);
  Scanner<Unit> scanner(b, b + strlen(text), false);
  SpanRecorder sink;
  sink.base = b;
  StartTag<Unit> tag;
  ASSERT_TRUE(scanner.firstElement(b, tag, sink));
  EXPECT_EQ(sink.log, "P(0-9)D(10-41)K(41-49)C(49-62 x)D(62-66)D(66-70)");
  EXPECT_EQ(tag.lt - b, 71);
  SpanRecorder failing;
  failing.base = b;
  failing.answerToConstruct = Answer::kFail;
  EXPECT_FALSE(scanner.firstElement(b, tag, failing));
  EXPECT_EQ(failing.log, "P(0-9)");
}

TEST(Scanner, FirstElementPassesOverTheProlog) {
  struct Case {
    const char *text;
    const char *name;  // nullptr: no element
  } cases[] = {
      {"<?xml version=\"1.0\"?><!-- c --><!DOCTYPE r [<!ELEMENT r ANY>]><r/>", "r"},
      {"text <![CDATA[<no/>]]> <r>", "r"},
      {"<!-- <no/> --> <!other> <r>", "r"},
      {"<!-- open", nullptr},
      {"no element here", nullptr},
  };
  for (const Case &c : cases) {
    const auto *b = reinterpret_cast<const Unit *>(c.text);
    Scanner<Unit> scanner(b, b + strlen(c.text), false);
    StartTag<Unit> tag;
    const bool found = scanner.firstElement(b, tag);
    EXPECT_EQ(found, c.name != nullptr) << c.text;
    if (found && c.name) {
      EXPECT_EQ(str(tag.name), c.name) << c.text;
    }
  }
}

// Wide text is scanned by the same template; a unit beyond the byte range
// must not be taken for markup.
TEST(Scanner, WideUnitsBeyondAsciiAreText) {
  const wchar_t text[] = L"\u013Ca\u0100<b\u3042 k=\"\u203A\">";
  Scanner<wchar_t> scanner(text, text + wcslen(text), false);
  struct Sink : SameAnswers {
    std::wstring log;
    Answer text(const wchar_t *b, const wchar_t *e) {
      log += L"T(" + std::wstring(b, e) + L")";
      return Answer::kContinue;
    }
    Answer startTag(const StartTag<wchar_t> &t) {
      log += L"S(" + std::wstring(t.name.b, t.name.e);
      for (const auto *a = t.attributes.b; a < t.attributes.e; ++a)
        log +=
            L" " + std::wstring(a->name.b, a->name.e) + L"=" + std::wstring(a->value.b, a->value.e);
      log += L")";
      return Answer::kContinue;
    }
    Answer endTag(const EndTag<wchar_t> &) { return Answer::kContinue; }
    bool closesOpen(const EndTag<wchar_t> &) const { return false; }
  } sink;
  scanner.content(text, sink);
  EXPECT_EQ(sink.log, L"T(\u013Ca\u0100)S(b\u3042 k=\u203A)");
}

}  // namespace
}  // namespace kx
