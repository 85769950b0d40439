// The two protocol writers and their exported steps, on hand-built trees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KestXMLDrv.h"
#include "tree_build.hpp"

namespace {

using kxtest::Element;
using kxtest::String;
using kxtest::Tree;

// Writes hand-built trees through the compact and the indented protocol writer and compares the
// whole output, declaration included, with literal text. The write helper runs one writer and
// gives back its units, or a readable note of a failure, so that most tests are a plain
// comparison. Markers link many of the tests: the compact writer shows a marker as a CMTNODE
// attribute and leaves it in place, while the indented one turns it into a comment and removes it,
// so the order of writes on one tree matters. The WriterSteps tests at the end call the exported
// building blocks directly.
const KEST_EFI_XML_PROTOCOL2 *const v2 = &gParserInternalXML2;

// The result's units, or a note of the status when the write fails.
std::u32string write(XML_NODE2 *node, uint32_t tag, bool indented) {
  XML_STRING *result = nullptr;
  const EFI_STATUS status = indented ? v2->NodeToXMLv2wIndents_Comments(v2, node, tag, &result)
                                     : v2->NodeToXMLv2(v2, node, tag, &result);
  // Keeps the low byte of the status, which drops the error bit at the top: EFI_INVALID_PARAMETER
  // becomes character 2. A failed write then shows up as a text mismatch instead of a null
  // dereference.
  if (status != EFI_SUCCESS) return U"status " + std::u32string(1, char32_t(status & 0xFF));
  EXPECT_EQ(result->Encoding, tag);
  String owned(result);
  return kxtest::unitsOf(result);
}

std::u32string units(const std::string &bytes) {
  std::u32string out;
  // Going through unsigned char keeps a byte such as 0xC3 at 0xC3; a signed char would be
  // sign-extended into a huge character value.
  for (unsigned char b : bytes) out += b;
  return out;
}

// Tag 1 names no encoding in its declaration, tag 2 names UTF-8, and whatever else is passed gets
// the UTF-32 form.
std::u32string declaration(uint32_t tag) {
  return tag == XML_ENC_CHAR8  ? U"<?xml version=\"1.0\"?>"
         : tag == XML_ENC_UTF8 ? U"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                               : U"<?xml version=\"1.0\" encoding=\"UTF-32\"?>";
}

// Counts from zero and does not check for the end of the list, so the child must exist.
XML_NODE2 *child(XML_NODE2 *n, int index) {
  XML_NODE2 *c = n->Children;
  while (index--) c = c->Next;
  return c;
}

TEST(Writer, WorkedExamplesInEveryPairOfTreeAndOutputEncoding) {
  for (uint32_t treeTag : kxtest::kTextTags) {
    for (uint32_t outTag : kxtest::kTextTags) {
      SCOPED_TRACE(testing::Message() << "tree " << treeTag << ", output " << outTag);
      Tree tree = kxtest::build(kxtest::configExample(), treeTag);
      EXPECT_EQ(write(tree.get(), outTag, false),
                declaration(outTag) + U"<config id=\"1\"><name>box</name><debug/></config>");
      // Marks the debug element. The compact write that follows must leave the marker in place, or
      // the indented write after it would have no comment to make.
      ASSERT_EQ(v2->MarkNodeCommentedWithText2(v2, child(tree.get(), 1), "off"), EFI_SUCCESS);
      EXPECT_EQ(write(tree.get(), outTag, false),
                declaration(outTag) +
                    U"<config id=\"1\"><name>box</name><debug CMTNODE=\"off\"/></config>");
      EXPECT_EQ(write(tree.get(), outTag, true), declaration(outTag) +
                                                     U"<config id=\"1\">\n"
                                                     U"    <name>box</name>\n"
                                                     U"    <!-- off <debug/> -->\n"
                                                     U"</config>\n");
      // The marker was consumed: the second indented write has no comment.
      EXPECT_EQ(child(tree.get(), 1)->Attributes, nullptr);
      EXPECT_EQ(write(tree.get(), outTag, true),
                declaration(outTag) +
                    U"<config id=\"1\">\n    <name>box</name>\n    <debug/>\n</config>\n");
    }
  }
}

// End tags written far from their start tags (nested levels, converted
// names, a commented subtree whose dashes get separated) name the same
// element as the start tag.
TEST(Writer, EndTagsNameTheirElementsInEveryPairOfTreeAndOutputEncoding) {
  // The ç takes one unit in two of the encodings and two in UTF-8, so the length of the root's
  // name can change between tree and output. The names a- and b--c put dashes where a comment must
  // not have two in a row.
  const Element nested{U"fa\u00e7ade",
                       {},
                       {{U"k", U"v"}},
                       {{U"a-", {}, {}, {{U"b--c", {}, {}, {{U"d", U"1"}}}}}, {U"e"}}};
  for (uint32_t treeTag : kxtest::kTextTags) {
    for (uint32_t outTag : kxtest::kTextTags) {
      SCOPED_TRACE(testing::Message() << "tree " << treeTag << ", output " << outTag);
      // The result is compared unit by unit, so for UTF-8 the ç is expected as its two bytes C3
      // and A7.
      const std::u32string name = outTag == XML_ENC_UTF8 ? U"fa\u00c3\u00a7ade" : U"fa\u00e7ade";
      Tree tree = kxtest::build(nested, treeTag);
      EXPECT_EQ(write(tree.get(), outTag, false),
                declaration(outTag) + U"<" + name +
                    U" k=\"v\"><a-><b--c><d>1</d></b--c></a-><e/></" + name + U">");
      // Marking the outer a- puts its whole subtree into one comment. There b--c becomes b- -c in
      // both its start and its end tag, while the single dash of a- stays, since a '>' follows it.
      ASSERT_EQ(v2->MarkNodeCommentedWithText2(v2, tree->Children, "x"), EFI_SUCCESS);
      EXPECT_EQ(write(tree.get(), outTag, true), declaration(outTag) + U"<" + name +
                                                     U" k=\"v\">\n" +
                                                     U"    <!-- x <a->\n"
                                                     U"        <b- -c>\n"
                                                     U"            <d>1</d>\n"
                                                     U"        </b- -c>\n"
                                                     U"    </a-> -->\n"
                                                     U"    <e/>\n"
                                                     U"</" +
                                                     name + U">\n");
    }
  }
}

TEST(Writer, ArgumentsTagsAndTheMissingNode) {
  Tree tree = kxtest::build({U"a"}, XML_ENC_CHAR8);
  for (auto op : {v2->NodeToXMLv2, v2->NodeToXMLv2wIndents_Comments}) {
    XML_STRING *result = nullptr;
    EXPECT_EQ(op(nullptr, tree.get(), 1, &result), EFI_INVALID_PARAMETER);
    EXPECT_EQ(op(v2, tree.get(), 1, nullptr), EFI_INVALID_PARAMETER);
    // Tags are single bits: 3, 5, 6 and 7 combine supported ones and are still refused, as are
    // zero and the unknown bit 8.
    for (uint32_t tag : {0u, 3u, 5u, 6u, 7u, 8u})
      EXPECT_EQ(op(v2, tree.get(), tag, &result), EFI_UNSUPPORTED) << tag;
    EXPECT_EQ(result, nullptr);
    // A copy of the protocol with fewer encodings shows that the writers consult the table they
    // are handed: UTF-8 is refused here although the global table supports it.
    KEST_EFI_XML_PROTOCOL2 narrow = *v2;
    narrow.SupportedEncodings = XML_ENC_CHAR8;
    EXPECT_EQ(op(&narrow, tree.get(), XML_ENC_UTF8, &result), EFI_UNSUPPORTED);
    for (uint32_t tag : kxtest::kTextTags) {
      // A null node is no error: the result is the declaration alone, in the requested encoding.
      ASSERT_EQ(op(v2, nullptr, tag, &result), EFI_SUCCESS);
      EXPECT_EQ(result->Encoding, tag);
      EXPECT_EQ(kxtest::unitsOf(result), declaration(tag));
      xmlstringfree(result);
    }
  }
}

struct LayoutCase {
  const char *what;
  Element tree;
  // A null indented text limits the case to the compact layout, for cases that are about quoting
  // or content rather than line breaks.
  const char *compact, *indented;  // after the tag-1 declaration
};

TEST(Writer, Layouts) {
  const LayoutCase cases[] = {
      {"lone element", {U"config"}, "<config/>", "<config/>\n"},
      {"empty content is not an empty-element tag", {U"a", U""}, "<a></a>", "<a></a>\n"},
      {"content beside children is not written",
       {U"a", U"text", {}, {{U"b", U"x"}}},
       "<a><b>x</b></a>",
       "<a>\n    <b>x</b>\n</a>\n"},
      {"a content that would read as markup is CDATA, a value stays as it is",
       {U"a", U"1 < 2 & 3", {{U"k", U"<&>"}}},
       "<a k=\"<&>\"><![CDATA[1 < 2 & 3]]></a>",
       nullptr},
      {"a double quote alone picks single quotes",
       {U"a", {}, {{U"k", U"say \"hi\""}}},
       "<a k='say \"hi\"'/>",
       nullptr},
      {"both quotes stay in double quotes",
       {U"a", {}, {{U"k", U"it's \"x\""}}},
       "<a k=\"it's \"x\"\"/>",
       nullptr},
      {"attributes in list order, empty name allowed",
       {U"a", {}, {{U"x", U"1"}, {U"", U"2"}, {U"y", U""}}},
       "<a x=\"1\" =\"2\" y=\"\"/>",
       nullptr},
      {"deep nesting indents by four per level",
       {U"r", {}, {}, {{U"a", {}, {}, {{U"b", U"t"}, {U"c"}}}, {U"d"}}},
       "<r><a><b>t</b><c/></a><d/></r>",
       "<r>\n    <a>\n        <b>t</b>\n        <c/>\n    </a>\n    <d/>\n</r>\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree = kxtest::build(c.tree, XML_ENC_UTF8);
    // The trees are built in UTF-8 and written as 8-bit text, so these cases pass through a
    // conversion as well.
    EXPECT_EQ(write(tree.get(), XML_ENC_CHAR8, false), declaration(1) + units(c.compact));
    if (c.indented) {
      EXPECT_EQ(write(tree.get(), XML_ENC_CHAR8, true), declaration(1) + units(c.indented));
    }
  }
}

// A content holding '<', an '&' that begins no reference, or "]]>" is one
// CDATA section ("]]>" split across two); everything else is written as it
// stands. Each reads back as the same content, in every output tag and
// both layouts.
TEST(Writer, ContentsThatWouldReadAsMarkupAreCdata) {
  // Characters rather than units, so that one table serves every tag.
  auto writtenText = [](XML_NODE2 *node, uint32_t tag, bool indented) {
    // Decodes the result into characters before returning it, so the é cases need no separate
    // UTF-8 expectation.
    XML_STRING *result = nullptr;
    EXPECT_EQ(indented ? v2->NodeToXMLv2wIndents_Comments(v2, node, tag, &result)
                       : v2->NodeToXMLv2(v2, node, tag, &result),
              EFI_SUCCESS);
    String owned(result);
    return kxtest::readString(result);
  };
  struct Case {
    std::u32string content;
    std::u32string written;
  };
  // A section cannot contain its own end mark, so "]]>" is cut after the brackets: a]]>b becomes a
  // section with a]] and a second one with >b. A comment opener is cut the same way after "<!-",
  // which leaves the last dash to start the next section.
  const Case cases[] = {
      {U"plain text", U"plain text"},
      {U"1 < 2", U"<![CDATA[1 < 2]]>"},
      {U"<b>x</b>", U"<![CDATA[<b>x</b>]]>"},
      {U"fish & chips", U"<![CDATA[fish & chips]]>"},
      {U"&amp; &#38; &#x26; &l.t-1; &é;",
       U"&amp; &#38; &#x26; &l.t-1; &é;"},  // references stay raw
      {U"&", U"<![CDATA[&]]>"},
      {U"&amp", U"<![CDATA[&amp]]>"},
      {U"&#;", U"<![CDATA[&#;]]>"},
      {U"&#x;", U"<![CDATA[&#x;]]>"},
      {U"&#1a;", U"<![CDATA[&#1a;]]>"},
      {U"&1;", U"<![CDATA[&1;]]>"},
      {U"&a b;", U"<![CDATA[&a b;]]>"},
      {U"a]]>b", U"<![CDATA[a]]]]><![CDATA[>b]]>"},
      {U"]]>", U"<![CDATA[]]]]><![CDATA[>]]>"},
      {U"]]]>]]>", U"<![CDATA[]]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
      {U"a]]b> ]>", U"a]]b> ]>"},
      {U"<![CDATA[x]]>", U"<![CDATA[<![CDATA[x]]]]><![CDATA[>]]>"},
      {U"café < thé", U"<![CDATA[café < thé]]>"},
      // A comment opener, which a reader removes before it sees CDATA.
      {U"a<!--b", U"<![CDATA[a<!-]]><![CDATA[-b]]>"},
      // Three of its four characters open no comment: nothing to split.
      {U"a<!-b", U"<![CDATA[a<!-b]]>"},
      {U"<!-", U"<![CDATA[<!-]]>"},
      {U"a<!-<!--", U"<![CDATA[a<!-<!-]]><![CDATA[-]]>"},
      {U"<!---->", U"<![CDATA[<!-]]><![CDATA[--->]]>"},
      {U"<!--]]><!--", U"<![CDATA[<!-]]><![CDATA[-]]]]><![CDATA[><!-]]><![CDATA[-]]>"},
  };
  // Long contents, where what needs CDATA stands far in (or nothing does).
  const std::u32string run(150, U'x');
  // Holds a complete reference and a lone '>', neither of which calls for CDATA, so all 456
  // characters must come out unchanged.
  const std::u32string longPlain = run + U"&amp;" + run + U">" + run;
  // The bare '&' comes after 300 plain characters and no ';' follows it, so the need for CDATA
  // shows up late, yet the section has to open at the very start.
  const std::u32string longBare = run + run + U"&" + run;
  const Case longCases[] = {
      {longPlain, longPlain},
      {run + U"&amp;" + run + U"]]>" + run,
       U"<![CDATA[" + run + U"&amp;" + run + U"]]]]><![CDATA[>" + run + U"]]>"},
      {longBare, U"<![CDATA[" + longBare + U"]]>"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(longCases), std::end(longCases));
  for (const Case &c : all) {
    for (uint32_t tag : kxtest::kTextTags) {
      SCOPED_TRACE(testing::Message()
                   << "tag " << tag << ", " << c.content.size() << " characters");
      // The content sits one level below the root, so the indented layout has an indent to put
      // before it and a line break after it.
      Tree tree = kxtest::build({U"r", {}, {}, {{U"a", c.content}}}, tag);
      const std::u32string compact = writtenText(tree.get(), tag, false);
      EXPECT_EQ(compact, declaration(tag) + U"<r><a>" + c.written + U"</a></r>");
      const std::u32string indented = writtenText(tree.get(), tag, true);
      EXPECT_EQ(indented, declaration(tag) + U"<r>\n    <a>" + c.written + U"</a>\n</r>\n");
      for (const std::u32string &text : {compact, indented}) {
        // Both layouts are parsed again from their decoded characters, put back into the encoding
        // under test.
        kxtest::String document(kxtest::makeString(tag, text));
        XML_NODE2 *back = nullptr;
        ASSERT_EQ(v2->XMLParseDocv2(v2, document.get(), &back), EFI_SUCCESS);
        Tree owned(back);
        ASSERT_NE(back->Children, nullptr);
        // The parser hands back references as they were written: "&amp;" returns as five
        // characters, so the comparison needs no unescaping.
        EXPECT_EQ(kxtest::readString(back->Children->Content), c.content);
      }
      // The exported steps write contents the same way.
      kxtest::String step(NodeToXMLv2wPrefix(tree.get(), tag, nullptr));
      EXPECT_EQ(kxtest::readString(step.get()), U"<r><a>" + c.written + U"</a></r>");
      kxtest::String indentedStep(
          NodeToXMLv2wPrefix_Indents_Comments(tree->Children, tag, nullptr));
      // Starting at a child still gives an indent of four, because the depth comes from the node's
      // parents and not from where the write began.
      EXPECT_EQ(kxtest::readString(indentedStep.get()), U"    <a>" + c.written + U"</a>\n");
    }
  }
}

// Inside a comment that the writer makes, contents stay as they stand.
TEST(Writer, ContentsInsideAWrittenCommentStayAsTheyStand) {
  // Element d lies after the two commented ones and needs CDATA, which shows that writing contents
  // raw ends together with the comment.
  Tree tree = kxtest::build(
      {U"r", {}, {}, {{U"a", U"1 < 2"}, {U"b", {}, {}, {{U"c", U"x & y"}}}, {U"d", U"<"}}},
      XML_ENC_UTF8);
  ASSERT_EQ(v2->MarkNodeCommented2(v2, tree->Children), EFI_SUCCESS);
  ASSERT_EQ(v2->MarkNodeCommented2(v2, child(tree.get(), 1)), EFI_SUCCESS);
  EXPECT_EQ(
      write(tree.get(), XML_ENC_UTF8, true),
      declaration(XML_ENC_UTF8) +
          U"<r>\n    <!-- <a>1 < 2</a> -->\n    <!-- <b>\n        <c>x & y</c>\n    </b> -->\n"
          U"    <d><![CDATA[<]]></d>\n</r>\n");
}

TEST(Writer, SubtreesKeepTheirPlaceAndFollowingSiblingsAreWritten) {
  Tree tree = kxtest::build(
      {U"r", {}, {}, {{U"a"}, {U"b", {}, {}, {{U"x", {}, {}, {{U"y", U"1"}}}}}, {U"c"}}},
      XML_ENC_CHAR8);
  XML_NODE2 *b = child(tree.get(), 1);
  // Starting at b also writes the sibling c that follows it, but not a, which comes before.
  EXPECT_EQ(write(b, 1, false), declaration(1) + U"<b><x><y>1</y></x></b><c/>");
  // x has two ancestors, b and r, so its own line starts at eight spaces and the line of y at
  // twelve.
  EXPECT_EQ(write(b->Children, 1, true),
            declaration(1) + U"        <x>\n            <y>1</y>\n        </x>\n");
  // A node whose Parent is not set counts as a root.
  b->Children->Parent = nullptr;
  // With the parent link cut, the same node starts at depth zero and its child at four spaces.
  EXPECT_EQ(write(b->Children, 1, true), declaration(1) + U"<x>\n    <y>1</y>\n</x>\n");
}

TEST(Writer, CommentedElements) {
  struct Case {
    const char *what;
    const char *text;  // NULL: MarkNodeCommented2
    int markedChild;   // -1: the root
    Element tree;
    const char *indented;
  };
  const Element config = kxtest::configExample();
  // In the last case the text a--b becomes "a- -b" and the content "--->" becomes "- - ->", while
  // the lone dash in the attribute value stays. Only the dashes that end the comment stand
  // together.
  const Case cases[] = {
      {"empty marker", nullptr, 1, config,
       "<config id=\"1\">\n    <name>box</name>\n    <!-- <debug/> -->\n</config>\n"},
      {"root leaf with a text", "off", -1, {U"config"}, "<!-- off <config/> -->\n"},
      {"element with children lies in one comment with its subtree",
       "old",
       0,
       {U"r", {}, {}, {{U"a", {}, {{U"k", U"v"}}, {{U"b", U"1"}, {U"c"}}}, {U"d"}}},
       "<r>\n    <!-- old <a k=\"v\">\n        <b>1</b>\n        <c/>\n    </a> -->\n    "
       "<d/>\n</r>\n"},
      {"no two dashes stand together inside",
       "a--b",
       0,
       {U"r", {}, {}, {{U"x", U"--->", {{U"k", U"-"}}}}},
       "<r>\n    <!-- a- -b <x k=\"-\">- - -></x> -->\n</r>\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree = kxtest::build(c.tree, XML_ENC_WCHAR);
    // -1 picks the root itself, which child() cannot reach because it starts from a node's
    // children.
    XML_NODE2 *target = c.markedChild < 0 ? tree.get() : child(tree.get(), c.markedChild);
    ASSERT_EQ(c.text ? v2->MarkNodeCommentedWithText2(v2, target, c.text)
                     : v2->MarkNodeCommented2(v2, target),
              EFI_SUCCESS);
    // Tree and output both use the wide encoding, hence the declaration of tag 4.
    EXPECT_EQ(write(tree.get(), XML_ENC_WCHAR, true), declaration(4) + units(c.indented));
  }
}

TEST(Writer, MarkersInsideACommentedSubtreeAreConsumedWithoutOpeningComments) {
  Tree tree = kxtest::build({U"r", {}, {}, {{U"a", {}, {}, {{U"b"}}}}}, XML_ENC_CHAR8);
  XML_NODE2 *a = tree->Children;
  // The inner b is marked too. As it lies inside the comment of a, its marker must vanish without
  // opening a second comment, which XML does not allow inside the first.
  ASSERT_EQ(v2->MarkNodeCommented2(v2, a->Children), EFI_SUCCESS);
  ASSERT_EQ(v2->MarkNodeCommentedWithText2(v2, a, "x"), EFI_SUCCESS);
  // A new marker goes to the front of the attribute list. So "y" opens the comment, and the older
  // "x" is written as a plain CMTNODE attribute.
  ASSERT_EQ(v2->MarkNodeCommentedWithText2(v2, a, "y"),
            EFI_SUCCESS);  // the second marker is an attribute
  EXPECT_EQ(
      write(tree.get(), 1, true),
      declaration(1) + U"<r>\n    <!-- y <a CMTNODE=\"x\">\n        <b/>\n    </a> -->\n</r>\n");
  // The marker of b is gone although it produced no comment of its own.
  EXPECT_EQ(a->Children->Attributes, nullptr);
  ASSERT_NE(a->Attributes, nullptr);
  // One attribute is left on a, the older marker, and both its links must be null, so taking out
  // the front entry also has to repair the Prev pointer of the next one.
  EXPECT_EQ(a->Attributes->Next, nullptr);
  EXPECT_EQ(a->Attributes->Prev, nullptr);
}

TEST(Writer, UnwritableNodesFailTheWholeWriteAndLeaveTheTreeAsItWas) {
  for (int fault = 0; fault < 3; ++fault) {
    SCOPED_TRACE(fault);
    Tree tree = kxtest::build({U"r", {}, {}, {{U"a", {}, {{U"k", U"v"}}}, {U"b"}}}, XML_ENC_UTF8);
    // The marked root is the node to watch: the writer meets it before any of the faults, so a
    // writer that consumed markers along the way would already have lost this one.
    ASSERT_EQ(v2->MarkNodeCommented2(v2, tree.get()), EFI_SUCCESS);
    XML_NODE2 *b = child(tree.get(), 1);
    // Fault 0 takes the name from the last child, which the writer reaches after everything else,
    // so a refusal has to discard text already made.
    if (fault == 0) xmlstringfree(std::exchange(b->Name, nullptr));
    if (fault == 1) std::memset(b->Name->Data, 0, 1);  // an empty name
    // Fault 2 removes the name of an attribute. A null name is refused, unlike the empty attribute
    // name that the layout cases allow.
    if (fault == 2) xmlstringfree(std::exchange(tree->Children->Attributes->Name, nullptr));
    for (bool indented : {false, true}) {
      XML_STRING *result = nullptr;
      auto op = indented ? v2->NodeToXMLv2wIndents_Comments : v2->NodeToXMLv2;
      // The failure must leave no partial text behind: result stays null for both layouts, and the
      // exported step returns null for the same tree.
      EXPECT_EQ(op(v2, tree.get(), XML_ENC_UTF8, &result), EFI_INVALID_PARAMETER);
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(NodeToXMLv2wPrefix(tree.get(), XML_ENC_UTF8, nullptr), nullptr);
    }
    EXPECT_NE(tree->Attributes, nullptr) << "the root's marker must survive a failed write";
  }
  // A missing value is an empty one.
  Tree tree = kxtest::build({U"a", {}, {{U"k", U"v"}}}, XML_ENC_CHAR8);
  // The attribute stays in the list with a null value and is written as k="", so a missing value,
  // unlike a missing name, does not stop the write.
  xmlstringfree(std::exchange(tree->Attributes->Value, nullptr));
  EXPECT_EQ(write(tree.get(), 1, false), declaration(1) + U"<a k=\"\"/>");
}

TEST(Writer, LongAndWideTextsAreWrittenWhole) {
  // Both texts are longer than the 4096 units by which the working buffer grows, so a single
  // append needs more than one such step of room.
  const std::u32string longText(10000, U'x'), longValue(5000, U'v');
  Tree tree = kxtest::build({U"a", longText, {{U"k", longValue}}}, XML_ENC_CHAR8);
  EXPECT_EQ(write(tree.get(), 1, false),
            declaration(1) + U"<a k=\"" + longValue + U"\">" + longText + U"</a>");
  // End tags of long names, around what an open element's frame holds,
  // nested with short ones and followed by siblings.
  const std::u32string n1(70000, U'n'), n2(32767, U'm'), n3(32766, U'o');
  // Names of 70000, 32767 and 32766 units enclose one another and the one-letter elements, so an
  // end tag has to recover a very long name after short ones were written in between.
  Tree names = kxtest::build(
      {n1, {}, {}, {{U"s", {}, {}, {{n2, {}, {}, {{n3, {}, {}, {{U"t"}}}, {U"u"}}}}}, {U"v"}}},
      XML_ENC_UTF8);
  EXPECT_EQ(write(names.get(), XML_ENC_UTF8, false), declaration(2) + U"<" + n1 + U"><s><" + n2 +
                                                         U"><" + n3 + U"><t/></" + n3 + U"><u/></" +
                                                         n2 + U"></s><v/></" + n1 + U">");
  // Characters beyond 8 bits: one UTF-8 character of two bytes, one of four.
  Tree wide = kxtest::build({U"\u00e9", U"\u00e9\U0001F600"}, XML_ENC_WCHAR);
  // The é becomes C3 A9 wherever it stands, in both tags and in the content, and U+1F600 becomes
  // the four bytes F0 9F 98 80.
  EXPECT_EQ(write(wide.get(), XML_ENC_UTF8, false),
            declaration(2) + units("<\xC3\xA9>\xC3\xA9\xF0\x9F\x98\x80</\xC3\xA9>"));
  // In 8-bit output the é keeps its value E9, and the character beyond that range becomes a single
  // '?', not one for each of its UTF-8 bytes.
  EXPECT_EQ(write(wide.get(), XML_ENC_CHAR8, false), declaration(1) + U"<\u00e9>\u00e9?</\u00e9>");
  // The last character 8-bit text holds, and the first it cannot.
  Tree edge = kxtest::build({U"\u00ff", U"\u00ff\u0100", {{U"k", U"\u0100\u00ff"}}}, XML_ENC_WCHAR);
  // U+00FF goes through unchanged and U+0100 turns into '?', in the content and the attribute
  // value alike.
  EXPECT_EQ(write(edge.get(), XML_ENC_CHAR8, false),
            declaration(1) + U"<\u00ff k=\"?\u00ff\">\u00ff?</\u00ff>");
}

TEST(WriterSteps, ElementTextHasNoDeclarationAndOtherTagsGiveNoData) {
  Tree tree = kxtest::build(kxtest::configExample(), XML_ENC_CHAR8);
  String compact(NodeToXMLv2wPrefix(tree.get(), XML_ENC_WCHAR, nullptr));
  EXPECT_EQ(kxtest::unitsOf(compact.get()), U"<config id=\"1\"><name>box</name><debug/></config>");
  // Begins at the first child: it is indented for its real depth, and the debug element after it
  // is written as well.
  String indented(NodeToXMLv2wPrefix_Indents_Comments(tree->Children, XML_ENC_UTF8, nullptr));
  EXPECT_EQ(kxtest::bytesOf(indented.get()), "    <name>box</name>\n    <debug/>\n");
  for (uint32_t tag : {3u, 5u}) {
    String none(NodeToXMLv2wPrefix(tree.get(), tag, nullptr));
    // For a tag without a text form the step returns a string that carries the tag and null data,
    // so callers have to look at Data and not just at the pointer. A null node, in contrast, gives
    // a null result.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Encoding, tag);
    EXPECT_EQ(none->Data, nullptr);
  }
  EXPECT_EQ(NodeToXMLv2wPrefix(nullptr, 1, nullptr), nullptr);
}

TEST(WriterSteps, CatAttribAppendsTheWholeListBoundedForBytes) {
  Tree tree = kxtest::build({U"a", {}, {{U"id", U"1"}, {U"q", U"\"x\""}}}, XML_ENC_CHAR8);
  const std::string whole = " id=\"1\" q='\"x\"'";
  struct Case {
    uint32_t tag;
    uint64_t size;
    std::string expected;
  };
  // The size bounds the whole text with its terminator. With 8, seven characters fit and the
  // output stops after the opening quote; with 2, nothing can be added to "<a". The wide case
  // passes 0 and still gets the full list, so the bound does not apply there.
  for (const Case &c : {Case{XML_ENC_CHAR8, 64, "<a" + whole}, Case{XML_ENC_UTF8, 8, "<a id=\""},
                        Case{XML_ENC_CHAR8, 2, "<a"}, Case{XML_ENC_WCHAR, 0, "<a" + whole}}) {
    SCOPED_TRACE(c.size);
    String buffer(xmlstringalloc(c.tag, 64));
    String start(kxtest::makeString(c.tag, U"<a"));
    // Copies two units without a terminator: eight bytes for the wide tag, two otherwise. The
    // append finds the end of the text from the zeroes that the allocation left behind them.
    std::memcpy(buffer->Data, start->Data, 2 * (c.tag == XML_ENC_WCHAR ? 4 : 1));
    catAttrib2(tree->Attributes, c.size, buffer.get());
    EXPECT_EQ(kxtest::bytesOf(buffer.get()), c.expected);
  }
  catAttrib2(nullptr, 64, nullptr);  // nothing to do, nothing read
}

TEST(WriterSteps, GrowingTheWorkingBuffer) {
  struct Case {
    uint64_t room;
    bool grows;
  };
  for (const Case &c :
       {Case{0, true}, Case{1, false}, Case{4095, false}, Case{4096, true}, Case{~0ull, true}}) {
    for (uint32_t tag : kxtest::kTextTags) {
      SCOPED_TRACE(testing::Message() << "room " << c.room << " tag " << tag);
      XML_STRING *buffer = kxtest::makeString(tag, U"abc\u00e9");
      const std::u32string before = kxtest::unitsOf(buffer);
      // The call writes the new room back through the pointer, so it gets a local copy and the
      // table entry stays constant.
      uint64_t room = c.room, capacity = 0;
      XML_STRING *after = checkforoverflow2(&room, buffer, &capacity);
      ASSERT_NE(after, nullptr);
      // After growth the old pointer is used for nothing but this comparison, and the one returned
      // is what gets read and freed.
      EXPECT_EQ(after == buffer, !c.grows);
      EXPECT_EQ(kxtest::unitsOf(after), before);
      if (c.grows) {
        EXPECT_EQ(room, 4096u);
        // Capacity counts units and not characters: abcé is 5 units in UTF-8, giving 4101, and 4
        // in the other encodings, giving 4100.
        EXPECT_EQ(capacity, before.size() + 4096);
        EXPECT_EQ(after->Encoding, tag);
      }
      xmlstringfree(after);
    }
  }
  uint64_t room = 5, capacity = 0;
  EXPECT_EQ(extendBuffer(nullptr, kxtest::makeString(1, U"x"), &capacity),
            nullptr);  // released, not leaked
  EXPECT_EQ(extendBuffer(&room, nullptr, &capacity), nullptr);
  // A null room fails here as it does in extendBuffer, so the caller gets null back and must not
  // go on with the buffer it passed in.
  EXPECT_EQ(checkforoverflow2(nullptr, kxtest::makeString(1, U"x"), &capacity), nullptr);
}

TEST(WriterSteps, MarkupTable) {
  const char *pieces[] = {"<", "/>", ">", "</", " ", "\n", "<!-- ", " -->"};
  // The position in the table is what identifies a piece, so reordering the entries would change
  // the markup for code that picks them by index.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(constsv2Prefix[i].Encoding, XML_ENC_CHAR8);
    EXPECT_STREQ(static_cast<const char *>(constsv2Prefix[i].Data), pieces[i]);
  }
}

}  // namespace
