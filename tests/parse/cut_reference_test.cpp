// The one-pass parse (and the legacy one) against the cutting definition
// done literally on the text: comments removed by searching from the start
// again after every removal; each element's end found by counting the tags
// of its name within its parent's content; its children cut out of its own
// content one after another; the text left over, trimmed, is its content.
// A start tag is read within the text it stands in, so a quote that does not
// close there opens no value. Random documents of a few pieces chosen to
// meet those rules (quotes that close in a child's or only in the parent's
// text, comments joined by a removal, CDATA, instructions, unclosed tags)
// must give the tree this small recursive reference gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "parse_support.hpp"

namespace kxtest {
namespace {

using std::string;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

string trimmed(string s) {
  for (char c : {' ', '\t', ' '}) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == c) ++b;
    while (e > b && s[e - 1] == c) --e;
    s = s.substr(b, e - b);
  }
  return s;
}

// Searching for the first opener from the start after every removal; false
// when a comment is left open.
bool removeCommentsLiterally(string &s) {
  for (size_t open; (open = s.find("<!--")) != string::npos;) {
    const size_t close = s.find("-->", open + 2);
    if (close == string::npos) return false;
    s.erase(open, close + 3 - open);
  }
  return true;
}

struct Reference {
  const string &s;
  bool nest;          // same-name elements nest (else the first end tag of the name ends them)
  bool commentsText;  // comments stay as text, nothing inside being a tag
  // Set when a quote was ended by the end tag of an element that has no end
  // tag of its own: the one read from left to right still takes that
  // element for open there, the cutting no longer does, and neither reading
  // is the defined one.
  mutable bool doubtful = false;

  bool at(size_t i, size_t hi, const char *lit) const {
    const string l(lit);
    return i + l.size() <= hi && s.compare(i, l.size(), l) == 0;
  }
  size_t find(const char *lit, size_t from, size_t hi) const {
    const size_t f = s.find(lit, from);
    return f == string::npos || f + string(lit).size() > hi ? string::npos : f;
  }

  struct End {
    string name;
    size_t end;  // after its '>'
  };
  std::optional<End> endTag(size_t lt, size_t hi) const {
    if (!at(lt, hi, "</")) return std::nullopt;
    size_t p = lt + 2;
    while (p < hi && !blank(s[p]) && s[p] != '/' && s[p] != '>' && s[p] != '<') ++p;
    if (p == lt + 2) return std::nullopt;
    const string name = s.substr(lt + 2, p - lt - 2);
    while (p < hi && blank(s[p])) ++p;
    if (p >= hi || s[p] != '>') return std::nullopt;
    return End{name, p + 1};
  }

  struct Start {
    string name, attributes;  // attributes as pictureOf writes them, empty for none
    size_t end;
    bool selfClosing;
  };
  // The start tag at lt, read within [lt, hi): the quotes of its values
  // close before hi and before any end tag of an element open around it
  // (the names in open), or open no value.
  std::optional<Start> startTag(size_t lt, size_t hi, const std::vector<string> &open) const {
    if (lt + 1 < hi && (s[lt + 1] == '!' || s[lt + 1] == '?'))
      return std::nullopt;  // never an element
    size_t p = lt + 1;
    while (p < hi && !blank(s[p]) && s[p] != '/' && s[p] != '>' && s[p] != '<') ++p;
    if (p == lt + 1 || p >= hi || s[p] == '<') return std::nullopt;
    Start tag{s.substr(lt + 1, p - lt - 1), "", 0, false};
    bool valid = true;
    for (;;) {
      while (p < hi && blank(s[p])) ++p;
      if (p >= hi) return std::nullopt;
      if (s[p] == '>') break;
      if (s[p] == '/') {
        ++p;
        continue;
      }
      const size_t nameBegin = p;
      while (p < hi && !blank(s[p]) && s[p] != '=' && s[p] != '>') ++p;
      const string name = s.substr(nameBegin, p - nameBegin);
      while (p < hi && blank(s[p])) ++p;
      if (p >= hi || s[p] != '=') {
        valid = false;
        continue;
      }
      ++p;
      while (p < hi && blank(s[p])) ++p;
      if (p < hi && (s[p] == '"' || s[p] == '\'')) {
        const size_t quote = p;
        size_t limit = hi;
        const size_t close = s.find(s[quote], quote + 1);
        for (size_t q = quote + 1; q < hi && q < (close == string::npos ? hi : close); ++q) {
          auto end = endTag(q, hi);
          if (end && std::find(open.begin(), open.end(), end->name) != open.end()) {
            if (std::find(open.begin(), open.end(), "!" + end->name) != open.end()) doubtful = true;
            limit = q;
            break;
          }
        }
        if (close == string::npos || close >= limit) {
          const size_t gt = s.find('>', quote + 1);
          if (gt == string::npos || gt >= limit) return std::nullopt;
          tag.attributes.clear();
          tag.end = gt + 1;
          tag.selfClosing = s[gt - 1] == '/';
          return tag;
        }
        if (valid)
          tag.attributes += (tag.attributes.empty() ? "" : ",") + name + "=" +
                            s.substr(quote + 1, close - quote - 1);
        p = close + 1;
      } else {
        valid = false;
      }
    }
    if (!valid) tag.attributes.clear();
    tag.end = p + 1;
    tag.selfClosing = s[p - 1] == '/';
    return tag;
  }

  // What stands at the '<' at q within [q, hi), when it is not a tag: the
  // end of a CDATA section, instruction or kept comment, with the text it
  // adds; npos for a '<' that is text.
  size_t other(size_t q, size_t hi, string *text) const {
    if (at(q, hi, "<![CDATA[")) {
      const size_t close = find("]]>", q + 9, hi);
      if (close == string::npos) return q + 9;
      *text += s.substr(q + 9, close - q - 9);
      return close + 3;
    }
    if (commentsText && at(q, hi, "<!--")) {
      const size_t close = find("-->", q + 2, hi);
      if (close != string::npos) {
        *text += s.substr(q, close + 3 - q);
        return close + 3;
      }
    }
    if (at(q, hi, "<?")) {
      const size_t close = find("?>", q + 2, hi);
      if (close != string::npos) return close + 2;
    }
    return string::npos;
  }

  // The '<' of the end tag that ends the element of name opened before
  // `from`, within [from, hi); npos when none does. open holds the names of
  // the elements around it, and the scan keeps those opened inside it.
  size_t endOf(const string &name, size_t from, size_t hi, std::vector<string> open) const {
    size_t depth = 1;
    string ignored;
    open.push_back(name);
    const size_t around = open.size();
    for (size_t q = from; q < hi;) {
      if (s[q] != '<') {
        ++q;
        continue;
      }
      const size_t past = other(q, hi, &ignored);
      if (past != string::npos) {
        q = past;
      } else if (auto end = endTag(q, hi)) {
        if (end->name == name && (!nest || --depth == 0)) return q;
        // It closes the innermost open element of its name (without
        // nesting, the outermost: it ends them all).
        size_t closes = 0;
        for (size_t i = open.size(); i > around; --i)
          if (open[i - 1] == end->name) {
            closes = i;
            if (nest) break;
          }
        if (closes) {
          // The ones above it are given up, and their own end tags still
          // balance them: one of those ending a quote is doubtful, and so
          // is one that the list of open names here would take for an
          // outer element of the same name.
          const std::vector<string> above(open.begin() + static_cast<std::ptrdiff_t>(closes),
                                          open.end());
          open.resize(closes - 1);
          for (const string &name : above) {
            if (name[0] == '!') continue;
            if (std::find(open.begin(), open.end(), name) != open.end()) doubtful = true;
            open.push_back("!" + name);
          }
        }
        q = end->end;
      } else if (auto start = startTag(q, hi, open)) {
        if (nest && start->name == name && !start->selfClosing) ++depth;
        if (!start->selfClosing) open.push_back(start->name);
        q = start->end;
      } else {
        ++q;
      }
    }
    return string::npos;
  }

  // The elements of [lo, hi) in pictureOf's form, and the text outside them.
  string children(size_t lo, size_t hi, std::vector<string> open, string *text) const {
    string out;
    for (size_t q = lo; q < hi;) {
      if (s[q] != '<') {
        *text += s[q++];
        continue;
      }
      const size_t past = other(q, hi, text);
      if (past != string::npos) {
        q = past;
      } else if (auto end = endTag(q, hi)) {
        q = end->end;  // nothing waits for it here
      } else if (auto start = startTag(q, hi, open)) {
        out += (out.empty() ? "" : " ") + element(*start, hi, open, &q);
        // One read from left to right gives an element up only when its
        // parent ends: until then, the tags after it are read with it open.
        if (q == start->end && !start->selfClosing) {
          open.push_back(start->name);
          open.push_back("!" + start->name);  // marks it as given up
        }
      } else {
        *text += s[q++];
      }
    }
    return out;
  }

  string element(const Start &tag, size_t hi, const std::vector<string> &around,
                 size_t *next) const {
    string out = tag.name + (tag.attributes.empty() ? "" : "[" + tag.attributes + "]");
    const size_t end = tag.selfClosing ? string::npos : endOf(tag.name, tag.end, hi, around);
    if (end == string::npos) {
      *next = tag.end;
      return out + "!";
    }
    string text;
    std::vector<string> open = around;
    open.push_back(tag.name);
    const string inner = children(tag.end, end, open, &text);
    *next = endTag(end, hi)->end;
    return out + "'" + trimmed(text) + "'" + (inner.empty() ? "" : "{" + inner + "}");
  }

  // The document's tree, or nullopt when it is refused. Documents here
  // begin with their root right after the declaration.
  std::optional<string> root(size_t from) const {
    auto tag = startTag(from, s.size(), {});
    if (!tag) return std::nullopt;
    size_t next;
    return element(*tag, s.size(), {},
                   &next);  // a root without end tag keeps neither content nor children
  }
};

// The same picture of a version-1 tree.
string legacyPictureOf(const XML_NODE *n) {
  string out = n->Name;
  for (const XML_ATTRIBUTE *a = n->Attributes; a; a = a->Next)
    out += string(a == n->Attributes ? "[" : ",") + a->Name + "=" + a->Value + (a->Next ? "" : "]");
  out += n->Content ? "'" + string(n->Content) + "'" : "!";
  if (n->Children) {
    out += "{";
    for (const XML_NODE *c = n->Children; c; c = c->Next)
      out += (c == n->Children ? "" : " ") + legacyPictureOf(c);
    out += "}";
  }
  return out;
}

const std::vector<string> kPieces = {
    "<a>",
    "</a>",
    "<b k='1'>",
    "</b >",
    "<a/>",
    "x",
    " ",
    "<![CDATA[<a>]]>",
    "<?pi </a>?>",
    "<ab>",
    "</ab>",
    // Quotes: closing in the child's text, or only beyond an end tag.
    "<b k='>",
    "'",
    "<a v=\">\" w=\"",
    "\">",
    "<b k='</a>'>",
    "\"",
    "<a k=\"</b>\"/>",
    // Comments, and openers that a removal joins.
    "<!--c-->",
    "<!",
    "--",
    "-->",
    "<!-",
    "-",
    "<",
};

// Parses body both ways and compares each tree with its reference.
void expectDefinedTrees(const string &body) {
  const string declaration = "<?xml version=\"1.0\"?>";
  string text = declaration + body;
  const bool kept = removeCommentsLiterally(text);
  std::optional<string> expected;
  Reference reference{text, true, false};
  if (kept) expected = reference.root(declaration.size());
  Parsed p = parse(body);
  if (reference.doubtful) {
    // nothing to compare
  } else if (!expected) {
    ASSERT_EQ(p.status, EFI_INVALID_PARAMETER) << body;
  } else {
    ASSERT_EQ(p.status, EFI_SUCCESS) << body;
    ASSERT_EQ(pictureOf(p.root.get()), *expected) << body;
  }

  const string whole = declaration + body;
  Reference legacyReference{whole, false, true};
  const std::optional<string> legacy = legacyReference.root(declaration.size());
  XML_NODE *root = internalParseDoc(whole.c_str());
  ASSERT_NE(root, nullptr);
  if (legacyReference.doubtful) {
    // nothing to compare
  } else if (legacy) {
    EXPECT_EQ(root->Name ? legacyPictureOf(root) : "(no root)", *legacy) << body;
  } else {
    EXPECT_EQ(root->Name, nullptr) << body;
  }
  internalFreeXMLData(root);
}

string randomBody(std::mt19937 &random, const std::vector<string> &pieces, size_t most) {
  string body = "<r>";
  const size_t length = random() % most;
  for (size_t k = 0; k < length; ++k) body += pieces[random() % pieces.size()];
  if (random() % 4) body += "</r>";
  return body;
}

TEST(CutReference, RandomDocumentsGiveTheDefinedTree) {
  std::mt19937 random(11);
  for (int round = 0; round < 30000; ++round) {
    expectDefinedTrees(randomBody(random, kPieces, 16));
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Long runs of tags that never end: the parser remembers where such a tag
// failed so as not to read it again from every '<' inside it, and a tag
// read after that must still come out as the rules say, also when an
// element opened or closed in between changes what a quote may span.
TEST(CutReference, LongRunsOfBrokenTagsGiveTheDefinedTree) {
  std::vector<string> pieces = kPieces;
  for (const char *p :
       {"<a ", "<b ", "x=", "=", "/", "<a/", "'", "\"", "<a x=\"", "<b k='1'", "</r>"})
    pieces.push_back(p);
  pieces.push_back(string(300, ' '));
  pieces.push_back(string(300, 'n'));
  pieces.push_back("\"" + string(300, 'v') + "\"");
  const string pad(300, ' ');
  const auto repeated = [](const string &piece, int n) {
    string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  string opened = "<r>";
  for (int i = 0; i < 20; ++i) {
    const string c = "c" + std::to_string(i);
    opened += "<a k=\"<" + c + ">\" <b w z=\"></" + c + ">\"";
  }
  for (const string &body : {
           "<r>" + repeated("<a/", 100) + pad + " x='</r>",
           "<r>" + repeated("<a x=\"", 100) + pad + " y='</r>",
           "<r>" + repeated("<a ", 100) + "x=\"</r>\">",
           // The tag at <a fails while c is not open; once <c> opens it,
           // the same attributes read from <b end at the first '>'.
           "<r><a k=\"<c>\" <b w z=\"></c>\"" + pad + " x='</r>",
           opened + pad + " x='</r>",
       }) {
    expectDefinedTrees(body);
  }
  std::mt19937 random(12);
  for (int round = 0; round < 3000; ++round) {
    expectDefinedTrees(randomBody(random, pieces, 60));
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kxtest
