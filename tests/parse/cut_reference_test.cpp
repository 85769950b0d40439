// The one-pass parse (and the legacy one) against the cutting definition
// done literally: random
// documents made of a few tags, whose tree a small recursive reference
// builds by finding each child's balancing end tag within its parent and
// cutting it out. This is where giving up unclosed elements while building
// must agree with the definition exactly.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parse_support.hpp"

namespace kxtest {
namespace {

struct Token {
  enum Kind { kStart, kEnd, kEmpty, kText } kind;
  std::string name;  // tags
  std::string text;  // text: the characters the content keeps
  std::string markup;
};

const std::vector<Token> kAlphabet = {
    {Token::kStart, "a", "", "<a>"},          {Token::kStart, "b", "", "<b k='1'>"},
    {Token::kEnd, "a", "", "</a>"},           {Token::kEnd, "b", "", "</b >"},
    {Token::kEmpty, "a", "", "<a/>"},         {Token::kText, "", "x", "x"},
    {Token::kText, "", " ", " "},             {Token::kText, "", "<a>", "<![CDATA[<a>]]>"},
    {Token::kText, "", "", "<?pi </a>?>"},    {Token::kStart, "ab", "", "<ab>"},
    {Token::kEnd, "ab", "", "</ab>"},
};

std::string trimmed(std::string s) {
  for (char c : {' ', '\t', ' '}) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == c) ++b;
    while (e > b && s[e - 1] == c) --e;
    s = s.substr(b, e - b);
  }
  return s;
}

// The end tag of the start tag at i within [i, hi), or hi: the one that
// balances it, or (the legacy parser) the first of its name.
size_t endOf(const std::vector<Token> &t, size_t i, size_t hi, bool nest) {
  size_t depth = 0;
  for (size_t j = i; j < hi; ++j) {
    if (t[j].name != t[i].name) continue;
    if (t[j].kind == Token::kStart) ++depth;
    if (t[j].kind == Token::kEnd && (!nest || --depth == 0)) return j;
  }
  return hi;
}

std::string element(const std::vector<Token> &t, size_t i, size_t hi, bool nest, size_t *next);

// The children of [lo, hi) in pictureOf's form, and the text outside them.
std::string region(const std::vector<Token> &t, size_t lo, size_t hi, bool nest, std::string *text) {
  std::string children;
  for (size_t i = lo; i < hi;) {
    if (t[i].kind == Token::kText) {
      *text += t[i++].text;
    } else if (t[i].kind == Token::kEnd) {
      ++i;
    } else {
      children += (children.empty() ? "" : " ") + element(t, i, hi, nest, &i);
    }
  }
  return children;
}

std::string element(const std::vector<Token> &t, size_t i, size_t hi, bool nest, size_t *next) {
  std::string out = t[i].name + (t[i].name == "b" ? "[k=1]" : "");
  const size_t end = t[i].kind == Token::kStart ? endOf(t, i, hi, nest) : hi;
  if (end == hi) {  // an empty-element tag, or no end tag within the parent
    *next = i + 1;
    return out + "!";
  }
  std::string text;
  const std::string children = region(t, i + 1, end, nest, &text);
  *next = end + 1;
  return out + "'" + trimmed(text) + "'" + (children.empty() ? "" : "{" + children + "}");
}

// The same picture of a version-1 tree.
std::string legacyPictureOf(const XML_NODE *n) {
  std::string out = n->Name;
  for (const XML_ATTRIBUTE *a = n->Attributes; a; a = a->Next)
    out += std::string(a == n->Attributes ? "[" : ",") + a->Name + "=" + a->Value + (a->Next ? "" : "]");
  out += n->Content ? "'" + std::string(n->Content) + "'" : "!";
  if (n->Children) {
    out += "{";
    for (const XML_NODE *c = n->Children; c; c = c->Next) out += (c == n->Children ? "" : " ") + legacyPictureOf(c);
    out += "}";
  }
  return out;
}

TEST(CutReference, RandomDocumentsGiveTheDefinedTree) {
  std::mt19937 random(11);
  for (int round = 0; round < 10000; ++round) {
    std::vector<Token> tokens{{Token::kStart, "r", "", "<r>"}};
    const size_t length = random() % 16;
    for (size_t k = 0; k < length; ++k) tokens.push_back(kAlphabet[random() % kAlphabet.size()]);
    if (random() % 4) tokens.push_back({Token::kEnd, "r", "", "</r>"});
    std::string body;
    for (const Token &token : tokens) body += token.markup;
    size_t next;
    // A root without end tag keeps neither content nor children.
    std::string expected = element(tokens, 0, tokens.size(), true, &next);
    if (expected.back() == '!') expected = "r!";
    Parsed p = parse(body);
    ASSERT_EQ(p.status, EFI_SUCCESS) << body;
    ASSERT_EQ(pictureOf(p.root.get()), expected) << body;

    std::string legacy = element(tokens, 0, tokens.size(), false, &next);
    if (legacy.back() == '!') legacy = "r!";
    XML_NODE *root = internalParseDoc(("<?xml?>" + body).c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(legacyPictureOf(root), legacy) << body;
    internalFreeXMLData(root);
  }
}

}  // namespace
}  // namespace kxtest
