// XMLParseDocv2: the tree made from each kind of markup, its statuses, the
// input forms, and documents of extreme shape.
#include <gtest/gtest.h>

#include <string>

#include "parse_support.hpp"
#include "paths.hpp"
#include "round_trip.hpp"

namespace kxtest {
namespace {

struct Case {
  const char *body;      // after the declaration
  const char *expected;  // pictureOf() of the tree
};

void expectTrees(const std::initializer_list<Case> &cases, Form form = Form::kUtf8) {
  for (const Case &c : cases) {
    Parsed p = parse(c.body, form);
    ASSERT_EQ(p.status, EFI_SUCCESS) << c.body;
    EXPECT_EQ(pictureOf(p.root.get()), c.expected) << c.body;
    if (writtenAsIs(p.root.get())) {
      EXPECT_TRUE(roundTrips(p.root.get())) << c.body;
    }
  }
}

TEST(ParseDocument, ElementsContentsAndLinks) {
  expectTrees({
      {"<a>hi</a>", "a'hi'"},
      {"<r><a x=\"1\">A</a><b>B</b></r>", "r''{a[x=1]'A' b'B'}"},
      {"<r>pre<e/>post</r>", "r'prepost'{e!}"},
      {"<r/>", "r!"},
      {"<a>1</a><b>2</b>", "a'1'"},  // only the first element is the root
      {"junk<r>x</r>tail", "r'x'"},
      {"<r>  x\n</r>", "r'x\n'"},            // spaces and tabs are trimmed, line feeds stay
      {"<r> \t<a/> y \t </r>", "r'y'{a!}"},  // trimmed once, across the cut-out child
      {"<r>\t \ty\t \t</r>", "r'\ty\t'"},    // spaces, tabs, spaces: the inner run stays
      {"<r\tx=\"1\">t</r>", "r[x=1]'t'"},    // a name ends at any white space
      {"<r\nx='1'/>", "r[x=1]!"},
  });
}

// Nothing next to a child is dropped; its text is the parent's, in order.
TEST(ParseDocument, ContentIsAllTextOutsideChildren) {
  expectTrees({
      {"<p>ab<b>x</b>c</p>", "p'abc'{b'x'}"},
      {"<p>Hello <br/>world</p>", "p'Hello world'{br!}"},
      {"<p>Hello <b>x</b> world</p>", "p'Hello  world'{b'x'}"},
      {"<r>\n<a>1</a>\n</r>", "r'\n\n'{a'1'}"},
      {"<r><a>A</a><b>B</b></r>", "r''{a'A' b'B'}"},
  });
}

// Tags are matched exactly, and same-name elements balance.
TEST(ParseDocument, TagsMatchExactly) {
  expectTrees({
      {"<a>http://host/a</a>", "a'http://host/a'"},
      {"<a>x/a</a>", "a'x/a'"},
      {"<a><ab>1</ab></a>", "a''{ab'1'}"},
      {"<a>x</a >", "a'x'"},
      {"<a t=\"x>y\" u='</a>'>z</a>", "a[t=x>y,u=</a>]'z'"},
      {"<a><a>x</a></a>", "a''{a'x'}"},
      {"<r>x</q>y</r>", "r'xy'"},  // an end tag nothing waits for is skipped
      {"<r>1 < 2 <> 3 </ r></r>", "r'1 < 2 <> 3 </ r>'"},
      {"<r>a<<b>x</b></r>", "r'a<'{b'x'}"},
  });
}

// An element whose end tag is not within its parent keeps its attributes,
// gets neither content nor children, and its would-be children follow it.
TEST(ParseDocument, UnclosedElements) {
  expectTrees({
      {"<r><a k='v'><b>t</b></r>", "r''{a[k=v]! b't'}"},
      {"<r><a>one<b>t</b>two</r>", "r'onetwo'{a! b't'}"},
      {"<r><a><b></a></b></r>", "r''{a''{b!}}"},  // crossed tags: b is unclosed inside a
      {"<r><a><a></a></r>", "r''{a! a''}"},       // the outer a is never balanced
      {"<a><c><a></c></a></a>", "a''{c''{a!}}"},  // the end tag meant for the inner a is used up
      {"<r><x><y><z>1</z></r>", "r''{x! y! z'1'}"},
      {"<r><a>x</a>", "r!"},  // a root without end tag
  });
}

// End tags find their start tags through a table of names that grows at the
// 33rd and the 65th distinct name. A name lost there shows only when its end
// tag closes an element that is not on top and the recent-name cache holds
// another name in its place.
TEST(ParseDocument, EndTagsFindTheirNamesAcrossTableGrowth) {
  std::string example = "<r>", closed;
  for (int i = 1; i <= 30; ++i) {
    const std::string a = "a" + std::to_string(i);
    example += "<" + a + "></" + a + ">";
    closed += a + "'' ";
  }
  example += "<kak><kbk>x</kak>y</r>";  // kbk is the 33rd name; kak shares its cache slot
  const std::string expected = "r'y'{" + closed + "kak'x'{kbk!}}";
  expectTrees({{example.c_str(), expected.c_str()}});

  // All names alike in length, first and last letter: one cache slot for all.
  auto name = [](int i) {
    return std::string("k") + char('a' + i / 26) + char('a' + i % 26) + "k";
  };
  for (int count : {31, 32, 33, 64, 65}) {
    SCOPED_TRACE(count);
    // Every name waits while the table grows; then each end tag comes with
    // an unclosed element of the last name on top.
    const std::string last = name(count - 1);
    std::string doc;
    for (int i = 0; i < count; ++i) doc += "<" + name(i) + ">";
    for (int i = count - 2; i >= 0; --i) {
      doc += std::to_string(i) + "</" + name(i) + ">";
      if (i > 0) doc += "<" + last + ">";
    }
    std::string tree = name(count - 2) + "'" + std::to_string(count - 2) + "'{" + last + "!}";
    for (int i = count - 3; i >= 0; --i)
      tree = name(i) + "'" + std::to_string(i) + "'{" + tree + " " + last + "!}";
    expectTrees({{doc.c_str(), tree.c_str()}});
  }
}

TEST(ParseDocument, CdataIsTextKeptExactly) {
  expectTrees({
      {"<r><![CDATA[a<b]]></r>", "r'a<b'"},
      {"<r><![CDATA[<x>]]>mid<![CDATA[</y> ]]></r>", "r'<x>mid</y>'"},
      {"<r><![CDATA[ x ]]></r>", "r'x'"},
      {"<r><![CDATA[<b>1</b></r>", "r''{b'1'}"},  // an opener without its end is dropped
  });
}

TEST(ParseDocument, DeclarationsInstructionsAndComments) {
  expectTrees({
      {"<!DOCTYPE r><r>x</r>", "r'x'"},
      {"<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA 'x>'>]>\n<r>x</r>", "r'x'"},
      {"<!DOCTYPE r [<!ENTITY e \"x > y <b>z</b>\">]><r>t</r>",
       "r't'"},  // markup in the subset is not the root
      {"<?pi x?>\n<?other?><r>x</r>", "r'x'"},
      {"<![CDATA[<q>]]><!x><r>x</r>", "r'x'"},
      {"<r>a<?pi <b>?>b</r>", "r'ab'"},
      {"<r>a<?b</r>", "r'a<?b'"},
      {"<r>a<!x>b</r>", "r'a<!x>b'"},
      {"<r>a<!-- c <b> -->b<!---->c</r>", "r'abc'"},
      {"<r x=\"1<!--z-->2\">a<!-->b</r>", "r[x=12]'ab'"},
      {"<r>a<!<!--x-->--y-->b</r>", "r'ab'"},  // the joined text opens a comment again
  });
  Parsed p = parseRaw("<!-- first --><?xml?><r/>");
  EXPECT_EQ(p.status, EFI_SUCCESS);
}

// A name ends at '<' too, and a '<' right after '<' is text.
TEST(ParseDocument, NameEndsAtLessThan) {
  expectTrees({
      {"<r>1<<b>x</b>2</r>", "r'1<2'{b'x'}"},
      {"<r>x<</r>", "r'x<'"},
      {"<r>a<<<b/>c</r>", "r'a<<c'{b!}"},
      {"<r>a<b<c/>d</r>", "r'a<bd'{c!}"},  // "<b<" begins no tag
  });
}

// Quotes pair within the text a tag is read in, which ends at the first end
// tag that closes an open element. A quote that does not close there opens
// no value: the tag ends at the first '>' after it, without attributes; no
// such '>' makes the '<' text.
TEST(ParseDocument, QuotesPairWithinTheTextATagIsReadIn) {
  expectTrees({
      {"<r a=\">\" b=\"1>x</r>", "r'x'"},  // not at the '>' inside the closed value
      {"<r><b x='>x</r>'", "r'x'{b!}"},    // the parent's end tag ends the quote's text
      {"<r><b x='</r>'>y</b></r>", "r'<b x=\''"},
      {"<r><a><b k='</a>'/></a></r>", "r'\'/>'{a'<b k=\''}"},  // so does any open ancestor's
      {"<r><a><b k='</r>'>t</b></a></r>", "r'<b k=\''{a!}"},
      {"<r x='a>b</r>", "r'b'"},
      {"<r><b x='1' y=\"2>t</b></r>", "r''{b't'}"},
      // An end tag that closes nothing open is a value's text.
      {"<r><b k=\"</q>\">t</b></r>", "r''{b[k=</q>]'t'}"},
      {"<r><b k='</b>'>t</b></r>", "r''{b[k=</b>]'t'}"},
      {"<a t=\"x>y\" u='</a>'>z</a>", "a[t=x>y,u=</a>]'z'"},
  });
  // A root whose tag never ends is refused.
  for (const char *refused : {"<r x='1", "<r x=\"1\" y='2", "<r a='>'"})
    for (Form form : {Form::kChar8, Form::kUtf8, Form::kWide})
      EXPECT_EQ(parse(refused, form).status, EFI_INVALID_PARAMETER) << refused;
}

// The text an element's content is read in ends at the first end tag that
// closes an open element wherever it stands: in a value, in a start tag's
// unquoted part, and also where a "<?" or "<![CDATA[" inside a value it
// broke, read again as content, would open a construct around it. Outside
// start tags those constructs still hide what they hold. Both parsers read
// it so (a legacy picture of nullptr: the same as the version-2 one).
TEST(ParseDocument, AnEndTagThatClosesAnOpenElementEndsTheTextWhereverItStands) {
  struct EndCase {
    const char *body, *expected, *legacy;
  } cases[] = {
      {"<a><p </a>", "a'<p'", nullptr},  // the end tag is no attribute
      {"<a><p x</a>", "a'<p x'", nullptr},
      {"<a><p x=</a>", "a'<p x='", nullptr},
      {"<a><p x=y </a>z>", "a'<p x=y'", nullptr},
      {"<a=b><p x</a=b>", "a=b'<p x'", nullptr},      // the end tag's name runs past the '='
      {"<a><p </q>t</p></a>", "a''{p't'}", nullptr},  // one that closes nothing stays in the tag
      {"<r><b x=\"</r>\">", "r'<b x=\"'", nullptr},
      {"<r><b ='<?</r>?>", "r'<b =\'<?'", nullptr},
      {"<r><b x='<![CDATA[</r>]]>", "r'<b x=\''", nullptr},   // the opener alone is dropped
      {"<r><b x='><?p</r>?>", "r'<?p'{b!}", nullptr},         // also after the tag ended at a '>'
      {"<r><a><b k='<?</r>?>", "r'<b k=\'<?'{a!}", nullptr},  // an ancestor's end tag
      // A start tag read again inside the broken one, and given up there.
      {"<r><b y='<c>' x=\"<?p</r>\"?>", "r'<b y=\'\' x=\"<?p'{c!}", nullptr},
      {"<r><b x='>x</r>'", "r'x'{b!}", nullptr},
      {"<r><?p </r>?></r>", "r''", nullptr},  // outside start tags nothing changes
      {"<r><![CDATA[</r>]]></r>", "r'</r>'", nullptr},
      {"<r><b x='1'><?p </b>?></b></r>", "r''{b[x=1]''}", nullptr},
      // Comments are removed before; the legacy parser keeps them as text.
      {"<r><b x='<!--</r>-->", "r!", "r'<b x=\'<!--'"},
      {"<r><!--</r>--></r>", "r''", "r'<!--</r>-->'"},
  };
  for (const EndCase &c : cases) {
    for (Form form : {Form::kChar8, Form::kUtf8, Form::kWide}) {
      Parsed p = parse(c.body, form);
      ASSERT_EQ(p.status, EFI_SUCCESS) << c.body;
      EXPECT_EQ(pictureOf(p.root.get()), c.expected) << c.body;
    }
    EXPECT_EQ(legacyPicture(std::string("<?xml version=\"1.0\"?>") + c.body),
              c.legacy ? c.legacy : c.expected)
        << c.body;
  }
}

// An internal subset without its ']' leaves no root to find.
TEST(ParseDocument, InternalSubsetWithoutItsEnd) {
  for (const char *refused :
       {"<!DOCTYPE r [<r>x</r>", "<!DOCTYPE r [<!ELEMENT r ANY>><r/>", "<!DOCTYPE r [ ] [<r/>"})
    for (Form form : {Form::kChar8, Form::kUtf8, Form::kWide})
      EXPECT_EQ(parse(refused, form).status, EFI_INVALID_PARAMETER) << refused;
  expectTrees({{"<!DOCTYPE r [<!ENTITY e '>'>]><r>x</r>", "r'x'"}, {"<!DOCTYPE r []><r/>", "r!"}});
}

// Comments go as removeComments removes them: an opener that a removal
// joins together (with the text before the first comment too) begins a
// comment again, and one left open refuses the document.
TEST(ParseDocument, CommentOpenersJoinedByARemoval) {
  expectTrees({
      {"<r>a<!<!--x-->--b<!--y-->c-->d</r>", "r'ac-->d'"},
      {"<r>a<!-<!--x-->-b-->c</r>", "r'ac'"},
      {"<r>a<<!--x-->!--b-->c</r>", "r'ac'"},
      {"<r>a<!--x-->--b</r>", "r'a--b'"},              // no "<!" before the removal: nothing joins
      {"<r>a<!<!--x--><!--y-->--b-->c</r>", "r'ac'"},  // joined across two removals
  });
  for (const char *refused :
       {"<r>a<!<!--x-->--b</r>", "<r><!<!--x-->--</r>", "<r>a<!-<!--x-->-b</r>",
        "<r>x<!<!-<!--c-->-->--<!</r>"}) {  // the opener joined from before the first one
    for (Form form : {Form::kChar8, Form::kUtf8, Form::kWide})
      EXPECT_EQ(parse(refused, form).status, EFI_INVALID_PARAMETER) << refused;
  }
}

TEST(ParseDocument, AttributeLists) {
  expectTrees({
      {"<a x='1' y=\"2\"/>", "a[x=1,y=2]!"},
      {"<a x = \"1\"\n\ty\t=\r\n'2' />", "a[x=1,y=2]!"},
      {"<a x=\"\" y='it\"s'/>", "a[x=,y=it\"s]!"},
      {"<a =\"v\"/>", "a[=v]!"},
      {"<a x=\" &amp; \"/>", "a[x= &amp; ]!"},
      {"<a x=\"1\"y=\"2\"/>", "a[x=1,y=2]!"},
      {"<a x=\"1\" y/>", "a!"},  // one malformed attribute discards all
      {"<a x=1/>", "a!"},
      {"<a x='1\"/>", "a!"},
      {"<a x=\"1>t</a>", "a't'"},  // an unclosed quote: the tag ends at the first '>'
      {"<a  />", "a!"},
  });
}

// Under tag 2 an empty text is a record without data.
TEST(ParseDocument, EmptyTextsUnderUtf8HaveNoData) {
  Parsed p = parse("<r><a =''/></r>");
  ASSERT_EQ(p.status, EFI_SUCCESS);
  EXPECT_EQ(p.root->Content->Data, nullptr);
  EXPECT_EQ(p.root->Children->Attributes->Name->Data, nullptr);
  EXPECT_EQ(p.root->Children->Attributes->Value->Data, nullptr);
  Parsed w = parse("<r></r>", Form::kWide);
  ASSERT_EQ(w.status, EFI_SUCCESS);
  ASSERT_NE(w.root->Content->Data, nullptr);
  EXPECT_EQ(*static_cast<wchar_t *>(w.root->Content->Data), L'\0');
}

TEST(ParseDocument, Statuses) {
  XML_STRING doc{XML_ENC_UTF8, const_cast<char *>("<?xml?><r/>")};
  XML_NODE2 *root = nullptr;
  EXPECT_EQ(XMLParseDocv2(nullptr, &doc, &root), EFI_INVALID_PARAMETER);
  EXPECT_EQ(XMLParseDocv2(&gParserInternalXML2, nullptr, &root), EFI_INVALID_PARAMETER);
  EXPECT_EQ(XMLParseDocv2(&gParserInternalXML2, &doc, nullptr), EFI_INVALID_PARAMETER);
  XML_STRING noData{XML_ENC_UTF8, nullptr};
  EXPECT_EQ(XMLParseDocv2(&gParserInternalXML2, &noData, &root), EFI_INVALID_PARAMETER);
  for (uint32_t tag : {0u, 3u, 5u, 6u, 7u, 8u}) {
    XML_STRING other{tag, doc.Data};
    EXPECT_EQ(XMLParseDocv2(&gParserInternalXML2, &other, &root), EFI_UNSUPPORTED) << tag;
  }
  KEST_EFI_XML_PROTOCOL2 narrow = gParserInternalXML2;
  narrow.SupportedEncodings = XML_ENC_CHAR8;
  EXPECT_EQ(XMLParseDocv2(&narrow, &doc, &root), EFI_UNSUPPORTED);
  EXPECT_EQ(root, nullptr);

  for (const char *refused :
       {"", " <?xml?><r/>", "\n<?xml?><r/>", "<?xml", "<?xml?>", "<?xml?>text only",
        "<?xml?><!DOCTYPE r>", "<?xml?><r/><!-- open", "<?xml?><![CDATA[x<r/>",
        "<?xml?><!DOCTYPE r [<r/>", "<?xml?><?pi <r/>", "<?xml?>< r/><>", "<?xml?><r"}) {
    for (Form form : {Form::kChar8, Form::kUtf8, Form::kWide})
      EXPECT_EQ(parseRaw(refused, form).status, EFI_INVALID_PARAMETER) << refused;
  }
  // Only a tag-2 document may begin with the UTF-8 mark.
  XML_STRING marked{XML_ENC_CHAR8, const_cast<char *>("\xEF\xBB\xBF<?xml?><r/>")};
  EXPECT_EQ(XMLParseDocv2(&gParserInternalXML2, &marked, &root), EFI_INVALID_PARAMETER);
}

TEST(ParseDocument, SameTreeInEveryInputForm) {
  // é and ÿ are 8-bit text; Ā and € (above U+00FF) and U+1F600 (a surrogate pair in UTF-16) are
  // not.
  const std::string latin =
      "<?xml version=\"1.0\"?><r k='é'>caf\xC3\xA9\xC3\xBF<e v=\"\xC3\xA9\"/>x</r>";
  const std::string expectedLatin = "r[k=\xC3\xA9]'caf\xC3\xA9\xC3\xBFx'{e[v=\xC3\xA9]!}";
  for (Form form : {Form::kChar8, Form::kUtf8, Form::kUtf8Mark, Form::kUtf16Le, Form::kUtf16Be,
                    Form::kUtf16LeAsUtf8, Form::kWide}) {
    Parsed p = parseRaw(latin, form);
    ASSERT_EQ(p.status, EFI_SUCCESS) << static_cast<int>(form);
    EXPECT_EQ(pictureOf(p.root.get()), expectedLatin) << static_cast<int>(form);
    EXPECT_TRUE(roundTrips(p.root.get())) << static_cast<int>(form);
  }
  const std::string wide =
      "<?xml?><r k='\xE2\x82\xAC'>\xF0\x9F\x98\x80<e/>\xC3\xA9\xC4\x80\xC3\xBF</r>";
  for (Form form : {Form::kUtf8, Form::kUtf8Mark, Form::kUtf16LeAsUtf8, Form::kWide}) {
    Parsed p = parseRaw(wide, form);
    ASSERT_EQ(p.status, EFI_SUCCESS);
    EXPECT_EQ(pictureOf(p.root.get()),
              "r[k=\xE2\x82\xAC]'\xF0\x9F\x98\x80\xC3\xA9\xC4\x80\xC3\xBF'{e!}");
  }
  // Tag 1 cannot hold those characters: each, the pair included, becomes one '?'.
  for (Form form : {Form::kUtf16Le, Form::kUtf16Be}) {
    Parsed p = parseRaw(wide, form);
    ASSERT_EQ(p.status, EFI_SUCCESS);
    EXPECT_EQ(pictureOf(p.root.get()), "r[k=?]'?\xC3\xA9?\xC3\xBF'{e!}");
  }
  // A leading U+FEFF of wchar_t text is skipped.
  Parsed marked = parseRaw("\xEF\xBB\xBF<?xml?><r/>", Form::kWide);
  EXPECT_EQ(marked.status, EFI_SUCCESS);
}

TEST(ParseDocument, BadUtf8BecomesReplacementCharacters) {
  // A broken sequence stops at the byte that breaks it; an overlong '<'
  // (C0 BC) is one bad character, never markup; bad names compare as their
  // replacement characters; a removed comment joins no broken bytes.
  std::string doc = "<?xml?><r\x80 k='\xC3'>A\xC3<b>\xC0\xBC</b>\xE2\x82<!--c-->\xAC</r\xFF>";
  Parsed p = parseRaw(doc, Form::kUtf8);
  ASSERT_EQ(p.status, EFI_SUCCESS);
  const std::string bad = "\xEF\xBF\xBD";
  EXPECT_EQ(pictureOf(p.root.get()),
            "r" + bad + "[k=" + bad + "]'A" + bad + bad + bad + "'{b'" + bad + "'}");
  EXPECT_TRUE(roundTrips(p.root.get()));
}

TEST(ParseDocument, ExtremeShapesParseAndRelease) {
  // Under the sanitizers every allocation costs many times more: the shapes
  // stay, the sizes shrink.
  const size_t scale = sanitized() ? 10 : 1;
  {
    const size_t depth = 1000000 / scale;
    std::string doc = "<?xml?>";
    for (size_t i = 0; i < depth; ++i) doc += "<a>";
    doc += "x";
    for (size_t i = 0; i < depth; ++i) doc += "</a>";
    Parsed p = parseRaw(doc);
    ASSERT_EQ(p.status, EFI_SUCCESS);
    size_t levels = 0;
    const XML_NODE2 *n = p.root.get();
    for (; n->Children; n = n->Children) ++levels;
    EXPECT_EQ(levels, depth - 1);
    EXPECT_EQ(utf8Of(n->Content), "x");
  }
  {
    // Unclosed all the way down: every element becomes a sibling.
    std::string doc = "<?xml?><r>";
    for (size_t i = 0; i < 1000000 / scale; ++i) doc += "<a>";
    doc += "</r>";
    Parsed p = parseRaw(doc);
    ASSERT_EQ(p.status, EFI_SUCCESS);
    size_t siblings = 0;
    for (const XML_NODE2 *c = p.root->Children; c; c = c->Next) ++siblings;
    EXPECT_EQ(siblings, 1000000 / scale);
  }
  {
    const size_t count = 10000000 / scale;
    std::string doc = "<?xml?><r>";
    doc.reserve(doc.size() + count * 4 + 8);
    for (size_t i = 0; i < count; ++i) doc += "<e/>";
    doc += "</r>";
    XML_STRING document{XML_ENC_CHAR8, doc.data()};
    XML_NODE2 *root = nullptr;
    ASSERT_EQ(XMLParseDocv2(&gParserInternalXML2, &document, &root), EFI_SUCCESS);
    size_t children = 0;
    for (const XML_NODE2 *c = root->Children; c; c = c->Next) ++children;
    EXPECT_EQ(children, count);
    EXPECT_EQ(FreeXMLData2(nullptr, root), EFI_SUCCESS);
  }
}

}  // namespace
}  // namespace kxtest
