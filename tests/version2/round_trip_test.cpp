// Parsed trees written with comment markers and read back: each marked
// element is gone, with its subtree, and nothing else is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KestXMLDrv.h"
#include "round_trip.hpp"
#include "tree_build.hpp"
#include "tree_equal.hpp"

namespace {

using kxtest::Tree;

// Parses a document, marks some elements as commented, writes the tree with indents and parses the
// result again. The tree read back is compared with one parsed from a second text in which the
// marked elements were left out by hand. Each case runs in the text encodings of kTextTags, with
// the same encoding for input, output and expected tree. Marking has to come before writing, since
// the writer turns markers into comments and removes them from the tree.
const KEST_EFI_XML_PROTOCOL2 *const v2 = &gParserInternalXML2;

// The document's UTF-8 text in the form of tag (tag 1 as Latin-1).
XML_STRING *document(const std::string &utf8, uint32_t tag) {
  // Decodes by hand and checks nothing, so the input must be well-formed UTF-8. For C3 A9 the lead
  // byte gives n = 2 and 0xC3 & 0x1F = 3; then (3 << 6) | 0x29 = 0xE9.
  std::u32string chars;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = utf8[i];
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    chars += c;
    i += n;
  }
  return kxtest::makeString(tag, chars);
}

Tree parse(const std::string &utf8, uint32_t tag) {
  kxtest::String doc(document("<?xml version=\"1.0\"?>" + utf8, tag));
  XML_NODE2 *root = nullptr;
  // A function that returns a value cannot use ASSERT, so a failed parse is recorded here and the
  // function still returns a tree around whatever root holds.
  EXPECT_EQ(v2->XMLParseDocv2(v2, doc.get(), &root), EFI_SUCCESS) << utf8;
  return Tree(root);
}

// Each index counts from zero among the children of the node reached so far, and an empty path
// gives the root. In the rich document {1, 1, 0} leads to b, then d, then e. The path must exist,
// as no step checks for null.
XML_NODE2 *at(XML_NODE2 *root, const std::vector<int> &path) {
  XML_NODE2 *n = root;
  for (int index : path) {
    n = n->Children;
    while (index--) n = n->Next;
  }
  return n;
}

struct Mark {
  std::vector<int> path;
  const char *text;  // NULL: MarkNodeCommented2
};

struct Case {
  const char *what;
  std::string document;
  // Applied in list order. Marking removes no node, so a later path still counts the elements
  // marked before it.
  std::vector<Mark> marks;
  std::string without;  // the document with the marked elements left out
};

TEST(RoundTrip, MarkedElementsAreGoneAndNothingElseIs) {
  const std::string config = "<config id=\"1\"><name>box</name><debug/></config>";
  const std::string rich =
      "<r k=\"v\"><a x='say \"hi\"'>caf\xC3\xA9</a><b><c>1</c><d><e/></d></b><f>--></f><g/></r>";
  const Case cases[] = {
      {"the worked example", config, {{{1}, "off"}}, "<config id=\"1\"><name>box</name></config>"},
      {"a leaf with content",
       rich,
       {{{0}, nullptr}},
       "<r k=\"v\"><b><c>1</c><d><e/></d></b><f>--></f><g/></r>"},
      {"an element with children, and a marked child inside it",
       rich,
       {{{1, 1}, "inner"}, {{1}, "outer"}},
       "<r k=\"v\"><a x='say \"hi\"'>caf\xC3\xA9</a><f>--></f><g/></r>"},
      {"dashes in the comment text and the content cannot end the comment",
       rich,
       {{{2}, "a -- b --"}, {{3}, "-->"}},
       "<r k=\"v\"><a x='say \"hi\"'>caf\xC3\xA9</a><b><c>1</c><d><e/></d></b></r>"},
      {"the last child of a parent",
       rich,
       {{{1, 1, 0}, nullptr}},
       "<r k=\"v\"><a x='say \"hi\"'>caf\xC3\xA9</a><b><c>1</c><d></d></b><f>--></f><g/></r>"},
  };
  for (const Case &c : cases) {
    for (uint32_t tag : kxtest::kTextTags) {
      SCOPED_TRACE(testing::Message() << c.what << ", tag " << tag);
      Tree tree = parse(c.document, tag), expected = parse(c.without, tag);
      for (const Mark &m : c.marks) {
        XML_NODE2 *target = at(tree.get(), m.path);
        ASSERT_EQ(m.text ? MarkNodeCommentedWithText2(v2, target, m.text)
                         : MarkNodeCommented2(v2, target),
                  EFI_SUCCESS);
      }
      XML_STRING *text = nullptr;
      // The indented writer is needed here: the compact one writes a marker as an ordinary
      // attribute, and the element would come back.
      ASSERT_EQ(v2->NodeToXMLv2wIndents_Comments(v2, tree.get(), tag, &text), EFI_SUCCESS);
      kxtest::String owned(text);
      XML_NODE2 *back = nullptr;
      ASSERT_EQ(v2->XMLParseDocv2(v2, text, &back), EFI_SUCCESS);
      Tree ownedBack(back);
      // Indenting puts line breaks and spaces between the children, which parse as content of the
      // parent. The comparison therefore lets a parent's content differ by white space, as for d,
      // whose one child became a comment.
      EXPECT_TRUE(kxtest::equalTrees(expected.get(), back, kxtest::ParentContent::WhitespaceOnly))
          << kxtest::bytesOf(text);
      // The markers are consumed: the tree itself now round-trips whole.
      EXPECT_TRUE(kxtest::roundTrips(tree.get()));
    }
  }
}

}  // namespace
