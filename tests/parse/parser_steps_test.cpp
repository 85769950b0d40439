// The parser's exported steps on wchar_t text, each with its own contract.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <random>
#include <string>

#include "KestXMLDrv.h"
#include "parse_support.hpp"

namespace kxtest {
namespace {

// A C-allocator copy, as the steps that replace their text require.
wchar_t *heapText(const std::wstring &s) {
  auto *t = static_cast<wchar_t *>(malloc((s.size() + 1) * sizeof(wchar_t)));
  // The count takes in the terminator that c_str() supplies, so a step that scans to the zero unit
  // stays inside the block.
  wmemcpy(t, s.c_str(), s.size() + 1);
  return t;
}

// A null block reads as "(null)", which lets a table row expect "no text returned" in the same
// column as ordinary text. The copy is made before the block is freed, and the caller must not use
// the pointer afterwards.
std::wstring taken(wchar_t *t) {  // the text of a returned block, which is released
  if (!t) return L"(null)";
  std::wstring s(t);
  free(t);
  return s;
}

// The removal as documented: the first opener from the start each time.
bool referenceRemoval(std::wstring &s) {
  for (size_t open; (open = s.find(L"<!--")) != std::wstring::npos;) {
    // The search for the end starts at the opener itself, so the two can share dashes. In a<!-->b
    // the opener is at 1 and the end at 3, five units go, and ab is left.
    const size_t close = s.find(L"-->", open);
    // Comments removed before the open one stay removed; only the text from the last opener on is
    // left as it was.
    if (close == std::wstring::npos) return false;
    // The next search starts over because joining the two sides can form a new opener:
    // <!<!--x-->-- y -->z first becomes <!-- y -->z and then z.
    s.erase(open, close + 3 - open);
  }
  return true;
}

TEST(ParserSteps, RemoveComments) {
  struct Case {
    const wchar_t *in, *out;
    bool ok;
  };
  for (const Case &c :
       {Case{L"<!--a-->x<!--b-->", L"x", true}, Case{L"<!--a<!--b-->c-->", L"c-->", true},
        Case{L"a<!-->b", L"ab", true}, Case{L"<!<!--x-->-- y -->z", L"z", true},
        Case{L"<!<!--x-->--", L"<!--", false}, Case{L"a<!--b-->c<!--d", L"ac<!--d", false},
        Case{L"no comment", L"no comment", true}}) {
    wchar_t *text = heapText(c.in);
    // A non-null start value shows that a refusal really writes null here instead of leaving the
    // variable alone.
    wchar_t *out = reinterpret_cast<wchar_t *>(1);
    EXPECT_EQ(removeComments(text, &out), c.ok ? EFI_SUCCESS : EFI_INVALID_PARAMETER) << c.in;
    // Success hands back the caller's own block, edited in place, so there is one block to free
    // whatever the answer.
    EXPECT_EQ(out, c.ok ? text : nullptr) << c.in;
    // The text is compared after a refusal too: a<!--b-->c<!--d has lost its first comment and
    // keeps the open one.
    EXPECT_EQ(std::wstring(text), c.out) << c.in;
    free(text);
  }
  wchar_t empty[] = L"";
  wchar_t *out;
  EXPECT_EQ(removeComments(empty, &out), EFI_INVALID_PARAMETER);
  EXPECT_EQ(removeComments(nullptr, &out), EFI_INVALID_PARAMETER);
  EXPECT_EQ(out, nullptr);

  // One pass gives what searching from the start after every removal gives.
  std::mt19937 random(7);
  // Taking the index modulo 5 leaves out the terminator. With so few characters, openers, ends and
  // overlapping halves turn up often in texts of 0 to 23 units.
  const wchar_t alphabet[] = L"<!->x";
  for (int round = 0; round < 20000; ++round) {
    std::wstring s(random() % 24, L'x');
    for (wchar_t &c : s) c = alphabet[random() % 5];
    std::wstring expected = s;
    const bool ok = referenceRemoval(expected);
    wchar_t *text = heapText(s);
    // An empty text is refused by removeComments while the reference accepts it, so the two can't
    // be compared there.
    if (s.empty()) {
      free(text);
      continue;
    }
    ASSERT_EQ(removeComments(text, &out) == EFI_SUCCESS, ok) << s;
    if (ok) {
      ASSERT_EQ(std::wstring(text), expected) << s;
    }
    free(text);
  }
}

// The parser reads a document exactly as removeComments leaves it: the
// same tree, and refused where removeComments finds a comment left open.
TEST(ParserSteps, TheParserRemovesWhatRemoveCommentsRemoves) {
  std::mt19937 random(13);
  // Fragments such as "<!" and "--" are listed beside whole markers so that removing one comment
  // can create the opener of another.
  const char *pieces[] = {"<!", "<!--", "-->", "--", "-", ">", "x", "<", "<b>", "</b>", " "};
  for (int round = 0; round < 20000; ++round) {
    std::string doc = "<?xml?><r>";
    for (size_t k = random() % 12; k > 0; --k)
      doc += pieces[random() % (sizeof pieces / sizeof *pieces)];
    doc += "</r>";
    // The pieces are plain ASCII, so copying byte by byte into wchar_t, and back again further
    // down, changes no character.
    wchar_t *text = heapText(std::wstring(doc.begin(), doc.end()));
    wchar_t *out;
    const bool removed = removeComments(text, &out) == EFI_SUCCESS;
    const std::wstring left(text);
    free(text);
    for (Form form : {Form::kUtf8, Form::kWide}) {
      Parsed p = parseRaw(doc, form);
      if (!removed) {
        ASSERT_EQ(p.status, EFI_INVALID_PARAMETER) << doc;
        continue;
      }
      // The second parse gets the text with its comments already gone, so any difference from the
      // first comes from how the parser handles comments.
      Parsed q = parseRaw(std::string(left.begin(), left.end()), form);
      // Random pieces often make a malformed document. Equal refusals are a pass as well, and
      // there is a tree to compare only on success.
      ASSERT_EQ(p.status, q.status) << doc;
      if (p.status == EFI_SUCCESS) {
        ASSERT_EQ(pictureOf(p.root.get()), pictureOf(q.root.get())) << doc;
      }
    }
  }
}

TEST(ParserSteps, IsXmlAndCdataMarkers) {
  EXPECT_EQ(isXML2(L"<?xml ?>"), 1u);
  // The declaration has to be closed and has to begin at the first unit; a leading blank is enough
  // to give 0.
  EXPECT_EQ(isXML2(L"<?xml"), 0u);
  EXPECT_EQ(isXML2(L" <?xml?>"), 0u);
  EXPECT_EQ(isXML2(nullptr), 0u);

  std::wstring one = L"<![CDATA[p<q/>r]]>";
  replaceCDATAMarkers2(one.data());
  // The text keeps its length: nine blanks replace the opening marker, three the closing one, and
  // the <, / and > between them become one blank each.
  EXPECT_EQ(one, L"         p q  r   ");
  std::wstring two = L"<![CDATA[a]]><![CDATA[b]]>";
  replaceCDATAMarkers2(two.data());
  // A single call treats the first section and leaves the second untouched.
  EXPECT_EQ(two, L"         a   <![CDATA[b]]>");
  replaceCDATAMarkers2(nullptr);
}

TEST(ParserSteps, NodeName) {
  struct Case {
    const wchar_t *text, *name;
  };
  // The name comes from the first complete start tag outside CDATA, comments, instructions and
  // declarations. End tags and a < followed by a blank are passed over, a tab or / ends the name,
  // and a tag without its > or a comment left open gives null.
  for (const Case &c :
       {Case{L"<a>x</a>", L"a"},
        Case{L"x<![CDATA[<b>]]><!--<c>--><?p <g>?><!DOCTYPE d [<e>]><!x><f/>", L"f"},
        Case{L"</x>< y><a\tb='1'>", L"a"}, Case{L"<a/b>", L"a"}, Case{L"<!DOCTYPE r>", L"(null)"},
        Case{L"<a", L"(null)"}, Case{L"", L"(null)"}, Case{L"<!-- <a> ", L"(null)"}})
    EXPECT_EQ(taken(getNodeName2(c.text)), c.name) << c.text;
  EXPECT_EQ(getNodeName2(nullptr), nullptr);
}

TEST(ParserSteps, NodeAttributes) {
  // The CDATA section holds a decoy, and ab shows that the whole name must match, not its
  // beginning. The matching tag mixes both quote kinds and has blanks around one equals sign.
  XML_ATTRIBUTE2 *list = getNodeAttributes2(
      L"<![CDATA[<a k='no'/>]]><ab x='0'/><a x=\"1\" y = '2'/>", L"a", XML_ENC_CHAR8);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(utf8Of(list->Name) + "=" + utf8Of(list->Value), "x=1");
  ASSERT_NE(list->Next, nullptr);
  EXPECT_EQ(list->Next->Prev, list);
  EXPECT_EQ(utf8Of(list->Next->Value), "2");
  EXPECT_EQ(list->Next->Next, nullptr);
  EXPECT_EQ(list->Value->Encoding, XML_ENC_CHAR8);
  freeAttributes2(list);
  for (uint32_t tag : {XML_ENC_UTF8, XML_ENC_WCHAR}) {
    list = getNodeAttributes2(L"<a k='\u20AC'>", L"a", tag);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Value->Encoding, tag);
    EXPECT_EQ(utf8Of(list->Value), "\xE2\x82\xAC");
    freeAttributes2(list);
  }
  // One bad attribute discards the whole list: x='1' is well formed, but the bare y after it makes
  // the result null, the same answer as for a tag without attributes.
  for (const wchar_t *none : {L"<a>", L"<a />", L"<a x='1' y>", L"<b x='1'>", L"<a x=\"1'>"})
    EXPECT_EQ(getNodeAttributes2(none, L"a", XML_ENC_CHAR8), nullptr) << none;
  EXPECT_EQ(getNodeAttributes2(nullptr, L"a", XML_ENC_CHAR8), nullptr);
}

TEST(ParserSteps, NodeContentsAreRawAndTrimmed) {
  struct Case {
    const wchar_t *text, *name, *content;
  };
  // Blanks are trimmed at both ends while CDATA markers stay. Nested elements of the same name are
  // counted, so the outer a runs to the second end tag. An empty, unclosed or absent element gives
  // null.
  for (const Case &c : {Case{L"<a> x<![CDATA[<y>]]>\t</a>", L"a", L"x<![CDATA[<y>]]>"},
                        Case{L"<a><a>x</a></a>", L"a", L"<a>x</a>"},
                        Case{L"<ab>1</ab><a>2</a>", L"a", L"2"}, Case{L"<a/>", L"a", L"(null)"},
                        Case{L"<a>x", L"a", L"(null)"}, Case{L"<b>x</b>", L"a", L"(null)"}})
    EXPECT_EQ(taken(getNodeContents2(c.text, c.name)), c.content) << c.text;
  EXPECT_EQ(getNodeContents2(nullptr, L"a"), nullptr);
  EXPECT_EQ(getNodeContents2(L"<a>x</a>", nullptr), nullptr);
}

TEST(ParserSteps, CutOneElementOut) {
  struct Case {
    const wchar_t *text, *name, *content, *left;
  };
  // Null content doesn't tell whether something was cut: <e/> is removed, while an unclosed b
  // leaves the text alone. Only the remaining text shows the difference. An end tag inside CDATA
  // doesn't close the element.
  for (const Case &c : {Case{L"pre <b>x</b> post", L"b", L"x", L"pre  post"},
                        Case{L"ab<b> x </b>c", L"b", L"x", L"abc"},
                        Case{L" pre<e/>post ", L"e", L"(null)", L"prepost"},
                        Case{L"<a><b></a>", L"b", L"(null)", L"<a><b></a>"},
                        Case{L"<b><![CDATA[</b>]]></b>", L"b", L"<![CDATA[</b>]]>", L""},
                        Case{L"no element", L"b", L"(null)", L"no element"}}) {
    // The step gets the address of the pointer, so the check and the free below use whatever block
    // it leaves there.
    wchar_t *text = heapText(c.text);
    EXPECT_EQ(taken(getAndCleanNodeContents2(&text, c.name)), c.content) << c.text;
    EXPECT_EQ(std::wstring(text), c.left) << c.text;
    free(text);
  }
  EXPECT_EQ(getAndCleanNodeContents2(nullptr, L"b"), nullptr);
}

TEST(ParserSteps, NodeListConsumesTheText) {
  XML_NODE2 parent{};
  wchar_t *text = heapText(L"a<x k='1'>1<y/></x> b <![CDATA[ c ]]><z>");
  XML_NODE2 *first = getNodeList2(&text, &parent, XML_ENC_UTF8);
  ASSERT_NE(first, nullptr);
  // Elements are gone and the CDATA markers are dropped, not blanked. The blank before the section
  // and the one inside it both stay, which makes two before c, and the blank after c is trimmed.
  EXPECT_EQ(std::wstring(text), L"a b  c");
  free(text);
  std::string chain;
  for (XML_NODE2 *n = first; n; n = n->Next) {
    chain += pictureOf(n) + ";";
    EXPECT_EQ(n->Parent, &parent);
  }
  // The unclosed z still becomes a node without content, and y hangs below x, so the chain has two
  // members.
  EXPECT_EQ(chain, "x[k=1]'1'{y!};z!;");
  EXPECT_EQ(first->Next->Prev, first);
  EXPECT_EQ(first->Name->Encoding, XML_ENC_UTF8);
  FreeXMLData2(nullptr, first);

  wchar_t *empty = heapText(L"");
  EXPECT_EQ(getNodeList2(&empty, &parent, XML_ENC_UTF8), nullptr);
  free(empty);
  EXPECT_EQ(getNodeList2(nullptr, &parent, XML_ENC_UTF8), nullptr);
}

}  // namespace
}  // namespace kxtest
