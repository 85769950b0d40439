// The one-pass parse (and the legacy one) against the cutting definition
// done literally on the text: comments removed by searching from the start
// again after every removal; each element's end found by counting the tags
// of its name within its parent's content; its children cut out of its own
// content one after another; the text left over, trimmed, is its content.
// The text an element's content is read in ends at the first end tag that
// closes an open element, wherever it stands: a start tag is read within
// that text, so a quote that does not close there opens no value, an end
// tag in a tag's unquoted part makes its '<' text, and such an end tag
// ends the text for an instruction, CDATA section or kept comment read
// again inside the broken tag as well. Random documents of a few pieces chosen to
// meet those rules (quotes that close in a child's or only in the parent's
// text, comments joined by a removal, CDATA, instructions, unclosed tags)
// must give the tree this small recursive reference gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
  // Whether the end tag at q ends the text: it closes an element open
  // around it (the names in open).
  bool endsText(size_t q, size_t hi, const std::vector<string> &open) const {
    auto end = endTag(q, hi);
    if (!end || std::find(open.begin(), open.end(), end->name) == open.end()) return false;
    if (std::find(open.begin(), open.end(), "!" + end->name) != open.end()) doubtful = true;
    return true;
  }

  // The start tag at lt, read within [lt, hi): the text ends at hi and at
  // any end tag of an element open around it. The quotes of its values
  // close before that end, or open no value; an end tag that ends the text
  // elsewhere in the tag makes the '<' text. *textEnd is where the reading
  // ran into such an end tag, npos for none.
  std::optional<Start> startTag(size_t lt, size_t hi, const std::vector<string> &open,
                                size_t *textEnd) const {
    *textEnd = string::npos;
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
      for (; p < hi && !blank(s[p]) && s[p] != '=' && s[p] != '>'; ++p) {
        if (s[p] == '<' && endsText(p, hi, open)) {
          *textEnd = p;
          return std::nullopt;
        }
      }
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
          if (endsText(q, hi, open)) {
            limit = *textEnd = q;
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
  // adds; npos for a '<' that is text. hi is where the text ends for it.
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

  // The end tags that the start tags read so far ran into: each ends the
  // text for what is read before it, in the scan that found it and in the
  // scans of the elements that begin after that tag.
  using TextEnds = std::vector<size_t>;
  static size_t textEndAfter(size_t q, size_t hi, const TextEnds &ends) {
    size_t end = hi;
    for (size_t e : ends)
      if (e > q) end = std::min(end, e);
    return end;
  }
  std::optional<Start> readStart(size_t q, size_t hi, const std::vector<string> &open,
                                 TextEnds &ends) const {
    size_t textEnd;
    auto tag = startTag(q, hi, open, &textEnd);
    if (textEnd != string::npos) ends.push_back(textEnd);
    return tag;
  }

  // The '<' of the end tag that ends the element of name opened before
  // `from`, within [from, hi); npos when none does. open holds the names of
  // the elements around it, and the scan keeps those opened inside it.
  size_t endOf(const string &name, size_t from, size_t hi, std::vector<string> open,
               TextEnds ends) const {
    size_t depth = 1;
    string ignored;
    open.push_back(name);
    const size_t around = open.size();
    for (size_t q = from; q < hi;) {
      if (s[q] != '<') {
        ++q;
        continue;
      }
      const size_t past = other(q, textEndAfter(q, hi, ends), &ignored);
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
      } else if (auto start = readStart(q, hi, open, ends)) {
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
  string children(size_t lo, size_t hi, std::vector<string> open, string *text,
                  TextEnds ends) const {
    string out;
    for (size_t q = lo; q < hi;) {
      if (s[q] != '<') {
        *text += s[q++];
        continue;
      }
      const size_t past = other(q, textEndAfter(q, hi, ends), text);
      if (past != string::npos) {
        q = past;
      } else if (auto end = endTag(q, hi)) {
        q = end->end;  // nothing waits for it here
      } else if (auto start = readStart(q, hi, open, ends)) {
        out += (out.empty() ? "" : " ") + element(*start, hi, open, ends, &q);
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
                 const TextEnds &ends, size_t *next) const {
    string out = tag.name + (tag.attributes.empty() ? "" : "[" + tag.attributes + "]");
    const size_t end = tag.selfClosing ? string::npos : endOf(tag.name, tag.end, hi, around, ends);
    if (end == string::npos) {
      *next = tag.end;
      return out + "!";
    }
    string text;
    std::vector<string> open = around;
    open.push_back(tag.name);
    const string inner = children(tag.end, end, open, &text, ends);
    *next = endTag(end, hi)->end;
    return out + "'" + trimmed(text) + "'" + (inner.empty() ? "" : "{" + inner + "}");
  }

  // The document's tree, or nullopt when it is refused. Documents here
  // begin with their root right after the declaration.
  std::optional<string> root(size_t from) const {
    size_t textEnd;
    auto tag = startTag(from, s.size(), {}, &textEnd);
    if (!tag) return std::nullopt;
    size_t next;
    return element(*tag, s.size(), {}, {},
                   &next);  // a root without end tag keeps neither content nor children
  }
};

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

// How many readings were compared with the reference, and how many were
// left out because the reference found no defined reading.
struct Tally {
  size_t documents = 0, compared = 0, doubtful = 0;
  void count(bool isDoubtful) { ++(isDoubtful ? doubtful : compared); }
  ~Tally() {
    std::printf(
        "%zu documents: %zu readings (version 2 and legacy) compared with the reference, "
        "%zu without a defined reading\n",
        documents, compared, doubtful);
  }
};

// Parses body both ways and compares each tree with its reference.
void expectDefinedTrees(const string &body, Tally &tally) {
  const string declaration = "<?xml version=\"1.0\"?>";
  string text = declaration + body;
  const bool kept = removeCommentsLiterally(text);
  std::optional<string> expected;
  Reference reference{text, true, false};
  if (kept) expected = reference.root(declaration.size());
  Parsed p = parse(body);
  ++tally.documents;
  tally.count(reference.doubtful);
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
  const string got = legacyPicture(whole);
  tally.count(legacyReference.doubtful);
  ASSERT_NE(got, "(null)") << body;
  if (!legacyReference.doubtful) {
    EXPECT_EQ(got, legacy ? *legacy : "(no root)") << body;
  }
}

string randomBody(std::mt19937 &random, const std::vector<string> &pieces, size_t most) {
  string body = "<r>";
  const size_t length = random() % most;
  for (size_t k = 0; k < length; ++k) body += pieces[random() % pieces.size()];
  if (random() % 4) body += "</r>";
  return body;
}

TEST(CutReference, RandomDocumentsGiveTheDefinedTree) {
  Tally tally;
  std::mt19937 random(11);
  for (int round = 0; round < 30000; ++round) {
    expectDefinedTrees(randomBody(random, kPieces, 16), tally);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// An end tag that closes an open element ends the text wherever it stands:
// in a start tag's unquoted part, and where an instruction, CDATA section
// or kept comment opened in a value it broke would hold it.
TEST(CutReference, EndTagsInsideStartTagsGiveTheDefinedTree) {
  Tally tally;
  const std::vector<string> pieces = {
      "<a>",        "</a>",      "<b>",      "</b >",
      "<a/>",       "x",         " ",        "<b ",
      "<a k",       "='",        "=\"",      "'",
      "\"",         ">",         "<?",       "?>",
      "<?p </a>?>", "<![CDATA[", "]]>",      "<![CDATA[</b>]]>",
      "<!--",       "-->",       "<!--c-->", "<a v='</b>'>",
      "<",
  };
  std::mt19937 random(13);
  for (int round = 0; round < 30000; ++round) {
    expectDefinedTrees(randomBody(random, pieces, 16), tally);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Long runs of tags that never end: the parser remembers where such a tag
// failed so as not to read it again from every '<' inside it, and a tag
// read after that must still come out as the rules say, also when an
// element opened or closed in between changes what a quote may span.
TEST(CutReference, LongRunsOfBrokenTagsGiveTheDefinedTree) {
  Tally tally;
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
    expectDefinedTrees(body, tally);
  }
  std::mt19937 random(12);
  for (int round = 0; round < 3000; ++round) {
    expectDefinedTrees(randomBody(random, pieces, 60), tally);
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kxtest
