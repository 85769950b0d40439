// Trees built straight from the fuzzer's bytes, every string in a tag of
// its own (8-bit, UTF-8 that may be malformed, wchar_t of any value), some
// records without data, some nodes without a name: re-encoded into every
// tag and back, written by both writers against an independent writer, and
// printed.
#include "harness.hpp"

using namespace fuzz;

namespace {

const KEST_EFI_XML_PROTOCOL2 *const This = &gParserInternalXML2;
XML_NODE2 *const kUntouched = untouched<XML_NODE2>();

// A string of some tag from the next bytes, in blocks of the C allocator as
// the library's own are; now and then a record without data.
XML_STRING *makeString(Input &in, bool root = false) {
  const uint8_t how = in.byte(), length = in.byte() % 12;
  auto *s = static_cast<XML_STRING *>(calloc(1, sizeof(XML_STRING)));
  FUZZ_CHECK(s);
  s->Encoding = kTags[how % 3];
  if ((how & 0x30) == 0x30 && !root) return s;
  std::string_view bytes = in.take(length);
  bytes = bytes.substr(0, bytes.find('\0'));
  if (root && bytes.empty()) bytes = "r";
  if (s->Encoding == XML_ENC_WCHAR) {
    std::vector<wchar_t> units;
    if (how & 0x80) {
      for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t unit;
        memcpy(&unit, bytes.data() + i, 4);
        if (unit) units.push_back(wchar_t(unit));
      }
    } else {
      for (char32_t c : decodeUtf8(bytes)) units.push_back(wchar_t(c));
    }
    if (root && units.empty()) units.push_back(L'r');
    units.push_back(0);
    void *data = malloc(units.size() * sizeof(wchar_t));
    FUZZ_CHECK(data);
    memcpy(data, units.data(), units.size() * sizeof(wchar_t));
    s->Data = data;
  } else {
    char *data = static_cast<char *>(malloc(bytes.size() + 1));
    FUZZ_CHECK(data);
    memcpy(data, bytes.data(), bytes.size());
    data[bytes.size()] = 0;
    s->Data = data;
  }
  return s;
}

XML_NODE2 *newNode(XML_NODE2 *parent, XML_STRING *name) {
  auto *n = static_cast<XML_NODE2 *>(calloc(1, sizeof(XML_NODE2)));
  FUZZ_CHECK(n);
  n->Name = name;
  n->Parent = parent;
  if (parent) {
    XML_NODE2 **link = &parent->Children;
    XML_NODE2 *prev = nullptr;
    while (*link) prev = *link, link = &(*link)->Next;
    *link = n;
    n->Prev = prev;
  }
  return n;
}

XML_NODE2 *build(Input &in) {
  XML_NODE2 *root = newNode(nullptr, makeString(in, true));
  XML_NODE2 *current = root;
  for (size_t nodes = 1; !in.empty() && nodes < 200;) {
    switch (in.byte() % 8) {
      case 0:
        current = newNode(current, makeString(in)), ++nodes;
        break;
      case 1:
        current = current->Parent ? current->Parent : current;
        break;
      case 2:
      case 3: {
        auto *a = static_cast<XML_ATTRIBUTE2 *>(calloc(1, sizeof(XML_ATTRIBUTE2)));
        FUZZ_CHECK(a);
        a->Name = makeString(in);
        a->Value = in.byte() & 1 ? makeString(in) : nullptr;
        XML_ATTRIBUTE2 **link = &current->Attributes;
        XML_ATTRIBUTE2 *prev = nullptr;
        while (*link) prev = *link, link = &(*link)->Next;
        *link = a;
        a->Prev = prev;
        break;
      }
      case 4:
        xmlstringfree(current->Content);
        current->Content = makeString(in);
        break;
      case 5:
        newNode(current, makeString(in)), ++nodes;
        break;
      case 6:
        newNode(current, nullptr), ++nodes;
        break;  // nameless below the root
      default:
        current = root;
        break;
    }
  }
  return root;
}

// What the compact and the indented writers must give for a tree.
Chars declaration(uint32_t tag) {
  const char *text = tag == XML_ENC_CHAR8  ? "<?xml version=\"1.0\"?>"
                     : tag == XML_ENC_UTF8 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                           : "<?xml version=\"1.0\" encoding=\"UTF-32\"?>";
  return widen(text);
}

// Whether an '&' at i of the text begins a reference: "&" name ";",
// "&#" digits ";" or "&#x" hex digits ";" (characters from 0x80 on count as
// name characters).
bool referenceAt(const Chars &t, size_t i) {
  auto letter = [](char32_t c) {
    return ((c | 0x20) >= U'a' && (c | 0x20) <= U'z') || c == U'_' || c == U':' || c >= 0x80;
  };
  auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  auto hex = [&](char32_t c) { return digit(c) || ((c | 0x20) >= U'a' && (c | 0x20) <= U'f'); };
  size_t j = i + 1, from;
  if (t.compare(j, 2, U"#x") == 0) {
    from = j += 2;
    while (j < t.size() && hex(t[j])) ++j;
  } else if (j < t.size() && t[j] == U'#') {
    from = ++j;
    while (j < t.size() && digit(t[j])) ++j;
  } else {
    from = j;
    if (j < t.size() && letter(t[j])) {
      ++j;
      while (j < t.size() && (letter(t[j]) || digit(t[j]) || t[j] == U'-' || t[j] == U'.')) ++j;
    }
  }
  return j > from && j < t.size() && t[j] == U';';
}

// A content as the writers put it: one CDATA section, each "]]>" and each
// "<!--" split across two, when it would otherwise read as markup.
Chars writtenContent(const Chars &content) {
  bool markup = content.find(U'<') != Chars::npos || content.find(U"]]>") != Chars::npos;
  for (size_t i = 0; !markup && i < content.size(); ++i)
    markup = content[i] == U'&' && !referenceAt(content, i);
  if (!markup) return content;
  Chars out = U"<![CDATA[";
  for (size_t i = 0; i < content.size(); ++i) {
    if (content.compare(i, 3, U"]]>") == 0) {
      out += U"]]]]><![CDATA[>";
      i += 2;
    } else if (content.compare(i, 4, U"<!--") == 0) {
      out += U"<!-]]><![CDATA[-";
      i += 3;
    } else {
      out += content[i];
    }
  }
  return out + U"]]>";
}

Chars referenceText(const Listing &tree, uint32_t tag, bool indented) {
  Chars out = declaration(tag);
  std::vector<const Entry *> open;
  auto indent = [&](size_t depth) {
    if (indented) out.append(4 * depth, U' ');
  };
  auto close = [&](size_t depth) {
    while (open.size() > depth) {
      indent(open.size() - 1);
      out += U"</" + open.back()->name + U">";
      if (indented) out += U'\n';
      open.pop_back();
    }
  };
  for (const Entry &e : tree) {
    close(e.depth);
    indent(e.depth);
    out += U"<" + e.name;
    for (const auto &[name, value] : e.attributes) {
      const char32_t quote =
          value.find(U'"') != Chars::npos && value.find(U'\'') == Chars::npos ? U'\'' : U'"';
      out += U" " + name + U"=" + quote + value + quote;
    }
    if (e.hasChildren) {
      out += U">";
      open.push_back(&e);
    } else if (e.hasContent) {
      // Tag 1 holds no character above 0xFF: what must be CDATA is judged on the narrowed text.
      out += U">" + writtenContent(tag == XML_ENC_CHAR8 ? narrowed(e.content) : e.content) + U"</" +
             e.name + U">";
    } else {
      out += U"/>";
    }
    if (indented) out += U'\n';
  }
  close(0);
  return tag == XML_ENC_CHAR8 ? narrowed(out) : out;
}

bool writable(const Listing &tree) {
  for (const Entry &e : tree)
    if (!e.named || e.name.empty()) return false;
  return true;
}

// The debug listing of a tree, caught from standard output.
std::string printed(const XML_NODE2 *root) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *memory = open_memstream(&buffer, &size);
  FUZZ_CHECK(memory);
  FILE *saved = stdout;
  stdout = memory;
  internalDebugPrintNode2(root);
  stdout = saved;
  fclose(memory);
  std::string out(buffer, size);
  free(buffer);
  return out;
}

XML_NODE2 *convert(XML_NODE2 *root, uint32_t tag, const Listing &expected, bool exact) {
  XML_NODE2 *copy = kUntouched;
  FUZZ_CHECK(ConvertEncodingXML2(This, root, tag, &copy) == EFI_SUCCESS);
  FUZZ_CHECK(copy && copy != kUntouched && copy != root);
  expectTagged(copy, tag);
  const Listing got = listing(copy, true);
  if (exact) expectSame(expected, got, "re-encoded copy");
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  silenceOutput();
  Input in(data, size);
  Tree tree{build(in)};
  const Listing source = listing(tree.root, true);

  for (uint32_t tag : {0u, 3u, 5u, 8u}) {
    XML_NODE2 *copy = kUntouched;
    FUZZ_CHECK(ConvertEncodingXML2(This, tree.root, tag, &copy) == EFI_UNSUPPORTED &&
               copy == kUntouched);
  }

  const std::string listingText = printed(tree.root);

  // Every tag into every tag: what the first tag keeps, the second keeps.
  for (uint32_t first : kTags) {
    const bool exact = first != XML_ENC_UTF8 || fits(source, XML_ENC_UTF8);
    const Listing once = inTag(source, first);
    Tree copy{convert(tree.root, first, once, exact)};
    if (!exact) continue;
    // Characters print through the locale, so every copy that kept them
    // prints the listing of the tree itself.
    FUZZ_CHECK(printed(copy.root) == listingText);
    for (uint32_t second : kTags)
      Tree again{convert(copy.root, second, inTag(once, second),
                         second != XML_ENC_UTF8 || fits(once, XML_ENC_UTF8))};
  }

  // Both writers read every string by its own tag. The indented one takes
  // comment markers off the nodes it writes, so what the tree holds is
  // looked at again after it.
  Listing now = source;
  for (uint32_t tag : kTags) {
    if (tag == XML_ENC_UTF8 && !fits(now, XML_ENC_UTF8)) continue;
    for (bool indented : {false, true}) {
      XML_STRING *text = nullptr;
      EFI_STATUS status = indented ? NodeToXMLv2wIndents_Comments(This, tree.root, tag, &text)
                                   : NodeToXMLv2(This, tree.root, tag, &text);
      const bool wasMarked = marked(now);
      if (indented) now = listing(tree.root, true);
      if (!writable(now)) {
        FUZZ_CHECK(status == EFI_INVALID_PARAMETER && !text);
        continue;
      }
      FUZZ_CHECK(status == EFI_SUCCESS && text && text->Encoding == tag);
      // The reference writer knows no comments; the parse harnesses read
      // the indented writer's comments back.
      if (!(indented && wasMarked))
        expectSameText(referenceText(now, tag, indented), charsOf(text),
                       indented ? "indented" : "compact");
      xmlstringfree(text);
    }
  }
  internalDebugPrintNode2(tree.root);
  FUZZ_CHECK(listing(tree.root, true) == now);
  return 0;
}
