/*
 * Turns a nested Element description into a linked tree of calloc'ed records, and turns stored
 * strings back into code points. build descends the description depth first through buildNode,
 * which makes every name, content and attribute text with makeString under the one tag it was
 * given. Reading goes the other way: unitsOf widens the stored units up to the terminator, and
 * readString decodes them further only for UTF-8 strings. Because the records start zeroed, any
 * link or field left unset is null.
 */
#include "tree_build.hpp"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace kxtest {
namespace {

std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    uint32_t v = c;
    if (v < 0x80) {
      out += static_cast<char>(v);
      continue;
    }
    // The limits go past Unicode's range up to six-byte forms, so large values can be stored too.
    // For U+20AC n is 3 and the bytes become E2 82 AC.
    const int n = v < 0x800 ? 2 : v < 0x10000 ? 3 : v < 0x200000 ? 4 : v < 0x4000000 ? 5 : 6;
    static const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    char bytes[6];
    // Filling runs from the last byte to the second, six bits at a time, so what is left in v
    // afterwards is just the lead byte's share.
    for (int i = n - 1; i > 0; --i, v >>= 6) bytes[i] = static_cast<char>(0x80 | (v & 0x3F));
    bytes[0] = static_cast<char>(lead[n] | v);
    out.append(bytes, n);
  }
  return out;
}

void *copyBlock(const void *data, size_t bytes, size_t terminator) {
  // calloc supplies the terminator: the bytes past the copied ones stay zero. With no data the
  // block is a terminator alone.
  void *block = std::calloc(1, bytes + terminator);
  std::memcpy(block, data, bytes);
  return block;
}

XML_NODE2 *buildNode(const Element &e, uint32_t tag, XML_NODE2 *parent) {
  auto *n = static_cast<XML_NODE2 *>(std::calloc(1, sizeof(XML_NODE2)));
  n->Name = makeString(tag, e.name);
  // A description without content leaves Content null, while an empty content still gets a record;
  // comparisons tell the two apart.
  if (e.content) n->Content = makeString(tag, *e.content);
  n->Parent = parent;
  XML_ATTRIBUTE2 *last = nullptr;
  for (const auto &[name, value] : e.attributes) {
    auto *a = static_cast<XML_ATTRIBUTE2 *>(std::calloc(1, sizeof(XML_ATTRIBUTE2)));
    a->Name = makeString(tag, name);
    a->Value = makeString(tag, value);
    a->Prev = last;
    (last ? last->Next : n->Attributes) = a;
    last = a;
  }
  XML_NODE2 *prev = nullptr;
  for (const Element &child : e.children) {
    XML_NODE2 *c = buildNode(child, tag, n);
    c->Prev = prev;
    (prev ? prev->Next : n->Children) = c;
    prev = c;
  }
  return n;
}

}  // namespace

XML_STRING *makeString(uint32_t tag, std::u32string_view text) {
  auto *s = static_cast<XML_STRING *>(std::calloc(1, sizeof(XML_STRING)));
  s->Encoding = tag;
  // An empty text gets a block holding only its terminator here and for wide strings, but leaves
  // Data null for UTF-8. A tag outside the three also gives a record with null Data.
  if (tag == XML_ENC_CHAR8) {
    std::string bytes;
    for (char32_t c : text) bytes += static_cast<char>(c & 0xFF);
    s->Data = copyBlock(bytes.data(), bytes.size(), 1);
  } else if (tag == XML_ENC_UTF8) {
    if (!text.empty()) {
      const std::string bytes = utf8(text);
      s->Data = copyBlock(bytes.data(), bytes.size(), 1);
    }
  } else if (tag == XML_ENC_WCHAR) {
    std::wstring wide(text.begin(), text.end());
    s->Data = copyBlock(wide.data(), wide.size() * sizeof(wchar_t), sizeof(wchar_t));
  }
  return s;
}

std::u32string unitsOf(const XML_STRING *s) {
  std::u32string out;
  if (!s || !s->Data) return out;
  if (s->Encoding == XML_ENC_WCHAR) {
    for (const wchar_t *w = static_cast<const wchar_t *>(s->Data); *w; ++w)
      out += static_cast<char32_t>(*w);
  } else {
    // Reading through unsigned char keeps a byte such as 0xE9 at 0xE9; a signed char would widen
    // it to a huge char32_t.
    for (const unsigned char *b = static_cast<const unsigned char *>(s->Data); *b; ++b) out += *b;
  }
  return out;
}

std::string bytesOf(const XML_STRING *s) {
  std::string out;
  for (char32_t u : unitsOf(s)) out += static_cast<char>(u);
  return out;
}

std::u32string readString(const XML_STRING *s) {
  const std::u32string units = unitsOf(s);
  if (!s || s->Encoding != XML_ENC_UTF8) return units;
  std::u32string out;
  for (size_t i = 0; i < units.size();) {
    const uint32_t b = units[i];
    int n = b < 0x80   ? 1
            : b < 0xC0 ? 0
            : b < 0xE0 ? 2
            : b < 0xF0 ? 3
            : b < 0xF8 ? 4
            : b < 0xFC ? 5
            : b < 0xFE ? 6
                       : 0;
    if (n == 0) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    // The shift masks off the length bits of the lead byte: for 0xE2 n is 3, the mask is 0x0F and
    // v starts as 2.
    uint32_t v = n == 1 ? b : b & (0x7F >> n);
    int k = 1;
    for (; k < n && i + k < units.size() && (units[i + k] & 0xC0) == 0x80; ++k)
      v = (v << 6) | (units[i + k] & 0x3F);
    out += k == n ? static_cast<char32_t>(v) : U'\uFFFD';
    // k counts just the bytes accepted, so a cut-off sequence becomes one U+FFFD and decoding
    // resumes at the byte that broke it: E2 82 41 reads as U+FFFD, then A.
    i += k;
  }
  return out;
}

Tree build(const Element &e, uint32_t tag) { return Tree(buildNode(e, tag, nullptr)); }

Element configExample() {
  return {U"config",
          std::nullopt,
          {{U"id", U"1"}},
          {{U"name", U"box", {}, {}}, {U"debug", std::nullopt, {}, {}}}};
}

}  // namespace kxtest
