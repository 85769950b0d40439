// The proof's one-pass reading against the records' whole tree: over texts
// that read back as the tree expected and texts that do not, the pass says
// "the same" exactly where comparing the whole trees finds no difference,
// and where the library reads the text otherwise than it is written (an
// element given up, UTF-16 decoded) it settles nothing and leaves the
// verdict to the whole trees.
#include <gtest/gtest.h>

#include <string>

#include "KestXMLDrv.h"
#include "edit/read_back.hpp"
#include "edit/tree_proof.hpp"

namespace {

using kx::tool::readsBackAs;
using kx::tool::treeDifference;

// Holds the quick answer of readsBackAs against a full comparison of parsed trees. Each case
// parses its expected text and its read-back text into trees for treeDifference, then gives the
// second text, unparsed, with the first tree to readsBackAs. Both answers are checked against the
// verdict noted in the case. A false from readsBackAs does not by itself mean the trees differ,
// which is why a third verdict exists and a second test covers other encodings.
const KEST_EFI_XML_PROTOCOL2 *const v2 = &gParserInternalXML2;
const std::string kDecl = "<?xml version=\"1.0\"?>";

// Borrows the characters of text without copying them, so text must outlive the returned string.
// The cast only fits the field's type.
XML_STRING utf8(const std::string &text) {
  return XML_STRING{XML_ENC_UTF8, const_cast<char *>(text.c_str())};
}

// The caller owns the returned tree. A failed parse is recorded, but the function still returns
// whatever root holds, which is null unless the parser set it.
XML_NODE2 *parsed(const std::string &text) {
  const XML_STRING string = utf8(text);
  XML_NODE2 *root = nullptr;
  EXPECT_EQ(v2->XMLParseDocv2(v2, &string, &root), EFI_SUCCESS) << text;
  return root;
}

// Frees both trees at the end of each case, also when an expectation has failed.
struct Trees {
  XML_NODE2 *expected, *read;
  ~Trees() {
    v2->FreeXMLData2(v2, expected);
    v2->FreeXMLData2(v2, read);
  }
};

// Same and Differs require both comparisons to agree. Unsettled only requires that the pass does
// not say "the same".
enum class Verdict { Same, Differs, Unsettled };

struct Case {
  const char *what;
  std::string expected;  // the text whose tree is expected
  std::string text;      // the text read back
  Verdict verdict;
};

std::string repeated(const std::string &text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(ReadBack, SaysTheSameExactlyWhereTheWholeTreesAreEqual) {
  // More blank pieces between children than the pass keeps.
  const std::string blanks = repeated("\n<i/>", 200);
  // Some rows differ by a single character class: blanks and tabs around "t" still read back as
  // "t", while a line end after it makes a difference. The rows with 200 blank pieces show the
  // limit of what the pass keeps: with nothing but blanks it can say the same, but once text
  // follows, it leaves even two identical texts unsettled.
  const Case cases[] = {
      {"the same text", "<r a=\"1\"><i>t</i><j/></r>", "<r a=\"1\"><i>t</i><j/></r>",
       Verdict::Same},
      {"other layout, quotes and blanks in tags", "<r a=\"1\">\n  <i>t</i>\n</r>",
       "<r  a='1'><i >  t\t</i ></r>", Verdict::Same},
      {"white space only equals no text", "<r><i/></r>", "<r>\n\t<i>  </i>\n</r>", Verdict::Same},
      {"a comment and a PI dropped, CDATA as its characters", "<r><i>ab</i></r>",
       "<r><i>a<!-- c -->b<?p x?></i></r>", Verdict::Same},
      {"CDATA read as characters", "<r><i>x</i></r>", "<r><i><![CDATA[x]]></i></r>", Verdict::Same},
      {"an end tag of no open element skipped", "<r><i>x</i></r>", "<r><i>x</k></i></r>",
       Verdict::Same},
      {"text beside children joined", "<r>a<i/>b</r>", "<r>a<i/>b</r>", Verdict::Same},
      {"text beside children differs", "<r>a<i/>b</r>", "<r>a<i/>c</r>", Verdict::Differs},
      {"an element's name", "<r><i/></r>", "<r><j/></r>", Verdict::Differs},
      {"a name with a prefix", "<r><p:i/></r>", "<r><i/></r>", Verdict::Differs},
      {"an attribute's value", "<r a=\"1\"/>", "<r a=\"2\"/>", Verdict::Differs},
      {"an empty value against none", "<r a=\"\"/>", "<r/>", Verdict::Differs},
      {"attributes in another order", "<r a=\"1\" b=\"2\"/>", "<r b=\"2\" a=\"1\"/>",
       Verdict::Differs},
      {"an attribute more", "<r a=\"1\"/>", "<r a=\"1\" b=\"2\"/>", Verdict::Differs},
      {"an attribute fewer", "<r a=\"1\" b=\"2\"/>", "<r a=\"1\"/>", Verdict::Differs},
      {"a value that is a prefix of the other", "<r a=\"12\"/>", "<r a=\"1\"/>", Verdict::Differs},
      {"a line end is not trimmed", "<r><i>t</i></r>", "<r><i>t\n</i></r>", Verdict::Differs},
      {"text longer", "<r><i>ab</i></r>", "<r><i>abc</i></r>", Verdict::Differs},
      {"text shorter", "<r><i>abc</i></r>", "<r><i>ab</i></r>", Verdict::Differs},
      {"text for an empty element", "<r><i/></r>", "<r><i>x</i></r>", Verdict::Differs},
      {"references stay as written", "<r><i>&amp;</i></r>", "<r><i>&#38;</i></r>",
       Verdict::Differs},
      {"a child more", "<r><i/></r>", "<r><i/><i/></r>", Verdict::Differs},
      {"a child fewer", "<r><i/><i/></r>", "<r><i/></r>", Verdict::Differs},
      {"a grandchild more", "<r><i/></r>", "<r><i><j/></i></r>", Verdict::Differs},
      {"a malformed attribute list gives none", "<r a=\"1\"/>", "<r a=\"1\" b/>", Verdict::Differs},
      {"an element left open is given up", "<r><i><j/></r>", "<r><i><j/></r>", Verdict::Unsettled},
      {"an end tag closing below the top", "<r><i><j>x</i></r>", "<r><i><j>x</i></r>",
       Verdict::Unsettled},
      {"a root without its end tag", "<r><i/>", "<r><i/>", Verdict::Unsettled},
      {"many blank pieces", "<r>" + blanks + "\n</r>", "<r>" + blanks + "\n</r>", Verdict::Same},
      {"many blank pieces against text", "<r>" + blanks + "x</r>", "<r>" + blanks + "\n</r>",
       Verdict::Differs},
      {"many blank pieces, then text", "<r>" + blanks + "x</r>", "<r>" + blanks + "x</r>",
       Verdict::Unsettled},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expected = kDecl + c.expected, text = kDecl + c.text;
    const Trees trees{parsed(expected), parsed(text)};
    // treeDifference gives something only when it finds a difference, so its absence means the
    // trees are equal.
    const bool equal = !treeDifference(trees.expected, trees.read);
    const bool same = readsBackAs(utf8(text), trees.expected);
    // The pass never calls equal what the whole trees find different.
    EXPECT_TRUE(equal || !same);
    switch (c.verdict) {
      case Verdict::Same:
        EXPECT_TRUE(equal);
        EXPECT_TRUE(same);
        break;
      case Verdict::Differs:
        EXPECT_FALSE(equal);
        EXPECT_FALSE(same);
        break;
      case Verdict::Unsettled:
        // The whole trees' answer is not tested here. In each such row both texts are identical,
        // and the pass must still decline.
        EXPECT_FALSE(same);
        break;
    }
  }
}

TEST(ReadBack, LeavesTextTheLibraryDecodesToTheWholeTrees) {
  const std::string text = kDecl + "<r a=\"1\"/>";
  XML_NODE2 *expected = parsed(text);
  // Starts with a byte order mark, which tells the library to decode UTF-16 although the string is
  // labelled UTF-8 below.
  std::u16string wide = u"\xFEFF<?xml version=\"1.0\"?><r a=\"1\"/>";
  std::string bytes(reinterpret_cast<const char *>(wide.data()), wide.size() * 2);
  // A UTF-16 text ends with a two-byte zero, and std::string adds only one zero byte of its own.
  // This must come before data() is taken, since appending may move the buffer.
  bytes.append(2, '\0');
  const XML_STRING marked{XML_ENC_UTF8, bytes.data()};
  XML_NODE2 *read = nullptr;
  ASSERT_EQ(v2->XMLParseDocv2(v2, &marked, &read), EFI_SUCCESS);
  EXPECT_FALSE(treeDifference(expected, read));
  v2->FreeXMLData2(v2, read);
  // The trees have just been found equal, so false here means that the pass leaves the decision to
  // them.
  EXPECT_FALSE(readsBackAs(marked, expected));
  // These are the very bytes expected was parsed from; the CHAR8 label alone is enough for the
  // pass to decline.
  EXPECT_FALSE(readsBackAs(XML_STRING{XML_ENC_CHAR8, const_cast<char *>(text.c_str())}, expected));
  v2->FreeXMLData2(v2, expected);
}

}  // namespace
