// What the fuzz harnesses share: reading the fuzzer's bytes, an independent
// reading of every string form as characters, and trees flattened into a
// comparable pre-order listing. Nothing here calls the library except the
// release functions, so a harness's verdict never rests on the code under
// test.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KestXMLDrv.h"

namespace fuzz {

[[noreturn]] inline void fail(const char *what, const char *file, int line) {
  fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  abort();
}

#define FUZZ_CHECK(condition) ((condition) ? (void)0 : ::fuzz::fail(#condition, __FILE__, __LINE__))

using Chars = std::u32string;  // code points

inline constexpr uint32_t kTags[] = {XML_ENC_CHAR8, XML_ENC_UTF8, XML_ENC_WCHAR};

// What an out-argument holds before a call: a refusal must leave it so.
template <class T>
T *untouched() {
  return reinterpret_cast<T *>(uintptr_t(0x5EED));
}

// A version-2 tree the harness owns.
struct Tree {
  XML_NODE2 *root = nullptr;
  ~Tree() { FreeXMLData2(nullptr, root); }
};

// The fuzzer's bytes, taken from the front.
class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  uint8_t byte() {
    if (!size_) return 0;
    --size_;
    return *data_++;
  }
  // Up to n bytes, fewer at the end.
  std::string_view take(size_t n) {
    n = n < size_ ? n : size_;
    std::string_view piece(reinterpret_cast<const char *>(data_), n);
    data_ += n, size_ -= n;
    return piece;
  }
  std::string_view rest() { return take(size_); }

 private:
  const uint8_t *data_;
  size_t size_;
};

// ---------------------------------------------------------------------------
// Characters

inline constexpr char32_t kReplacement = 0xFFFD;

inline constexpr uint32_t kBadSequence = 0xFFFFFFFFu;

// One character of the unrestricted 1-to-6-byte UTF-8 form, or kBadSequence:
// a stray byte costs one byte, a sequence broken by a byte that does not
// continue it stops at that byte, an overlong form costs its whole length.
inline uint32_t decodeRaw(const unsigned char *&p, const unsigned char *end) {
  const unsigned b = *p;
  if (b < 0x80) return ++p, b;
  unsigned length = b >= 0xFC && b <= 0xFD   ? 6
                    : b >= 0xF8 && b <= 0xFB ? 5
                    : b >= 0xF0 && b <= 0xF7 ? 4
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xC0 && b <= 0xDF ? 2
                                             : 0;
  if (!length) return ++p, kBadSequence;
  uint32_t value = b & (0x7Fu >> length);
  const unsigned char *q = p + 1;
  for (unsigned i = 1; i < length; ++i, ++q) {
    if (q == end || (*q & 0xC0) != 0x80) return p = q, kBadSequence;
    value = value << 6 | (*q & 0x3Fu);
  }
  p = q;
  static constexpr uint32_t kLeast[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
  return value < kLeast[length] ? kBadSequence : value;
}

// As decodeRaw, a bad sequence read as U+FFFD, as every text decoder does.
inline char32_t decodeOne(const unsigned char *&p, const unsigned char *end) {
  uint32_t value = decodeRaw(p, end);
  return value == kBadSequence ? kReplacement : char32_t(value);
}

inline Chars decodeUtf8(std::string_view bytes) {
  Chars out;
  auto p = reinterpret_cast<const unsigned char *>(bytes.data());
  const auto end = p + bytes.size();
  while (p < end) out += decodeOne(p, end);
  return out;
}

// Values up to 0x7FFFFFFF, 1 to 6 bytes.
inline std::string encodeUtf8(const Chars &text) {
  std::string out;
  for (char32_t c : text) {
    uint32_t v = c;
    if (v < 0x80) {
      out += char(v);
      continue;
    }
    unsigned length = v < 0x800 ? 2 : v < 0x10000 ? 3 : v < 0x200000 ? 4 : v < 0x4000000 ? 5 : 6;
    static constexpr unsigned char kLead[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    char bytes[6];
    for (unsigned i = length - 1; i > 0; --i) bytes[i] = char(0x80 | (v & 0x3F)), v >>= 6;
    bytes[0] = char(kLead[length] | v);
    out.append(bytes, length);
  }
  return out;
}

inline Chars widen(std::string_view bytes) {
  Chars out;
  for (unsigned char b : bytes) out += char32_t(b);
  return out;
}

inline Chars charsOfWide(const wchar_t *w) {
  Chars out;
  for (; w && *w; ++w) out += char32_t(*w);
  return out;
}

// What a string holds, read by its own tag. A record without data is the
// empty text; tags without a string form hold nothing.
inline Chars charsOf(const XML_STRING *s) {
  if (!s || !s->Data) return {};
  switch (s->Encoding) {
    case XML_ENC_CHAR8:
      return widen(static_cast<const char *>(s->Data));
    case XML_ENC_UTF8:
      return decodeUtf8(static_cast<const char *>(s->Data));
    case XML_ENC_WCHAR:
      return charsOfWide(static_cast<const wchar_t *>(s->Data));
    default:
      return {};
  }
}

// The largest character a tag keeps unchanged.
inline char32_t largestOf(uint32_t tag) {
  return tag == XML_ENC_CHAR8 ? 0xFF : tag == XML_ENC_UTF8 ? 0x7FFFFFFF : 0xFFFFFFFF;
}

inline bool fits(const Chars &text, uint32_t tag) {
  for (char32_t c : text)
    if (c > largestOf(tag)) return false;
  return true;
}

// The text as 8-bit text keeps it: '?' stands for what does not fit.
inline Chars narrowed(Chars text) {
  for (char32_t &c : text)
    if (c > 0xFF) c = '?';
  return text;
}

inline bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The parsers' trim of a content: spaces, then tabs, then spaces again, from
// both ends.
inline Chars trimmed(Chars text) {
  for (char32_t c : {U' ', U'\t', U' '}) {
    size_t first = text.find_first_not_of(c);
    if (first == Chars::npos) return {};
    size_t last = text.find_last_not_of(c);
    text = text.substr(first, last - first + 1);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Trees as pre-order listings

struct Entry {
  size_t depth = 0;
  bool named = false;
  Chars name;
  bool hasContent = false;
  Chars content;
  bool hasChildren = false;
  std::vector<std::pair<Chars, Chars>> attributes;  // a missing value is empty
  bool operator==(const Entry &) const = default;
};
using Listing = std::vector<Entry>;

inline Chars charsOf(const char *s) { return s ? widen(s) : Chars(); }

// Walks a node, its subtree and its later siblings without recursion,
// checking the back links on the way when asked to; nodes, when given,
// receives the node of each entry.
template <class Node>
Listing listing(const Node *root, bool checkLinks, std::vector<const Node *> *nodes = nullptr) {
  Listing out;
  struct Frame {
    const Node *node;
    size_t depth;
  };
  std::vector<Frame> stack;
  const Node *parent = root ? root->Parent : nullptr;
  for (const Node *n = root, *prev = root ? root->Prev : nullptr; n; prev = n, n = n->Next) {
    if (checkLinks) FUZZ_CHECK(n->Parent == parent && n->Prev == prev);
    stack.push_back({n, 0});
  }
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    Entry e;
    e.depth = f.depth;
    e.named = f.node->Name != nullptr;
    e.name = charsOf(f.node->Name);
    e.hasContent = f.node->Content != nullptr;
    e.content = charsOf(f.node->Content);
    e.hasChildren = f.node->Children != nullptr;
    const auto *attribute = f.node->Attributes;
    for (decltype(attribute) prev = nullptr; attribute;
         prev = attribute, attribute = attribute->Next) {
      if (checkLinks) FUZZ_CHECK(attribute->Prev == prev);
      e.attributes.emplace_back(charsOf(attribute->Name), charsOf(attribute->Value));
    }
    out.push_back(std::move(e));
    if (nodes) nodes->push_back(f.node);
    size_t mark = stack.size();
    for (const Node *c = f.node->Children, *prev = nullptr; c; prev = c, c = c->Next) {
      if (checkLinks) FUZZ_CHECK(c->Parent == f.node && c->Prev == prev);
      stack.push_back({c, f.depth + 1});
    }
    std::reverse(stack.begin() + mark, stack.end());
  }
  return out;
}

// Every string of a version-2 tree carries tag (a missing one is fine).
inline void expectTagged(const XML_NODE2 *root, uint32_t tag) {
  std::vector<const XML_NODE2 *> stack{root};
  auto ok = [tag](const XML_STRING *s) { return !s || s->Encoding == tag; };
  while (!stack.empty()) {
    const XML_NODE2 *n = stack.back();
    stack.pop_back();
    FUZZ_CHECK(ok(n->Name) && ok(n->Content));
    for (const XML_ATTRIBUTE2 *a = n->Attributes; a; a = a->Next)
      FUZZ_CHECK(ok(a->Name) && ok(a->Value));
    if (n->Next) stack.push_back(n->Next);
    if (n->Children) stack.push_back(n->Children);
  }
}

// What reading a written tree back can give: a content is written only for
// an element without children, and an element without content is written
// as an empty-element tag.
inline Listing asWritten(Listing tree) {
  for (Entry &e : tree) {
    if (e.hasChildren) e.content.clear();
    e.hasContent = false;
  }
  return tree;
}

// Every string of the tree as text of the given tag would hold it.
inline Listing inTag(Listing tree, uint32_t tag) {
  if (tag != XML_ENC_CHAR8) return tree;
  for (Entry &e : tree) {
    e.name = narrowed(e.name);
    e.content = narrowed(e.content);
    for (auto &[name, value] : e.attributes) name = narrowed(name), value = narrowed(value);
  }
  return tree;
}

inline bool fits(const Listing &tree, uint32_t tag) {
  for (const Entry &e : tree) {
    if (!fits(e.name, tag) || !fits(e.content, tag)) return false;
    for (const auto &[name, value] : e.attributes)
      if (!fits(name, tag) || !fits(value, tag)) return false;
  }
  return true;
}

// A tree that the writer can put into text the parser reads back as the
// same tree: values are written as they stand, so no value may hold markup
// nor both kinds of quote, names hold no separators, and a content must
// already be trimmed. The version-1 and -2 writers put a content that would
// read as markup in a CDATA section; with sameNameNesting false (the legacy
// parser and writer) contents are written as they stand too, and an element
// may not hold another of its name.
inline bool faithful(const Listing &tree, bool sameNameNesting) {
  auto nameOk = [](const Chars &name, bool element) {
    if (element && (name.empty() || name[0] == '!' || name[0] == '?')) return false;
    for (char32_t c : name)
      if (isBlank(c) || c == '<' || c == '>' || c == '/' || c == '=' || c == '"' || c == '\'')
        return false;
    return true;
  };
  std::vector<const Chars *> open;  // names of the ancestors
  for (const Entry &e : tree) {
    if (!e.named || !nameOk(e.name, true)) return false;
    if (!e.hasChildren) {
      if ((!sameNameNesting && e.content.find(U'<') != Chars::npos) ||
          trimmed(e.content) != e.content)
        return false;
    }
    for (const auto &[name, value] : e.attributes) {
      if (!nameOk(name, false) || value.find(U'<') != Chars::npos) return false;
      if (value.find(U'"') != Chars::npos && value.find(U'\'') != Chars::npos) return false;
    }
    open.resize(e.depth);
    if (!sameNameNesting)
      for (const Chars *ancestor : open)
        if (*ancestor == e.name) return false;
    open.push_back(&e.name);
  }
  return true;
}

// A tree that already carries comment markers: the indented writer
// comments those nodes out too.
inline bool marked(const Listing &tree) {
  for (const Entry &e : tree)
    for (const auto &attribute : e.attributes)
      if (attribute.first == U"CMTNODE") return true;
  return false;
}

// A tree written and read back must list the same; a short report helps
// reading a finding.
inline void show(const char *label, const Chars &text) {
  fprintf(stderr, "  %s \"", label);
  for (char32_t c : text)
    c >= 0x20 && c < 0x7F ? (void)fputc(int(c), stderr)
                          : (void)fprintf(stderr, "\\u{%X}", unsigned(c));
  fprintf(stderr, "\"\n");
}

inline void show(const Entry &e) {
  fprintf(stderr, "  depth %zu, named %d, content %d, children %d, %zu attributes\n", e.depth,
          e.named, e.hasContent, e.hasChildren, e.attributes.size());
  show("name", e.name);
  show("content", e.content);
  for (const auto &[name, value] : e.attributes) show("attribute", name), show("  value", value);
}

inline void expectSame(const Listing &expected, const Listing &actual, const char *what) {
  if (expected == actual) return;
  fprintf(stderr, "%s: %zu entries expected, %zu read back\n", what, expected.size(),
          actual.size());
  for (size_t i = 0; i < expected.size() && i < actual.size(); ++i)
    if (!(expected[i] == actual[i])) {
      fprintf(stderr, "first difference at entry %zu; expected:\n", i);
      show(expected[i]);
      fprintf(stderr, "got:\n");
      show(actual[i]);
      break;
    }
  fail("round trip changed the tree", __FILE__, __LINE__);
}

// Two texts must be the same; a report of where they part helps reading a
// finding.
inline void expectSameText(const Chars &expected, const Chars &actual, const char *what) {
  if (expected == actual) return;
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const size_t from = at > 40 ? at - 40 : 0;
  fprintf(stderr, "%s: texts part at %zu\n", what, at);
  show("expected", expected.substr(from, 100));
  show("got     ", actual.substr(from, 100));
  fail("text differs", __FILE__, __LINE__);
}

// A document of the given tag built from the fuzzer's bytes: the bytes
// themselves for 8-bit tags, their UTF-8 reading for wchar_t text.
struct Document {
  XML_STRING string{};
  std::string bytes;
  std::wstring wide;
  Document(uint32_t tag, std::string_view data) {
    string.Encoding = tag;
    if (tag == XML_ENC_WCHAR) {
      for (char32_t c : decodeUtf8(data)) {
        if (!c) break;
        wide += wchar_t(c);
      }
      string.Data = wide.data();
    } else {
      bytes.assign(data);
      // A UTF-16 document ends with a zero unit, as its callers guarantee.
      if (bytes.size() >= 2 && ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
                                (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF))) {
        if (bytes.size() % 2) bytes.pop_back();
        bytes.append(2, '\0');
      }
      string.Data = bytes.data();
    }
  }
};

// Debug listings go nowhere: the harness wants the calls, not the text.
inline void silenceOutput() {
  static bool done = false;
  if (!done && !freopen("/dev/null", "w", stdout)) abort();
  done = true;
}

}  // namespace fuzz
