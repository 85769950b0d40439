// The string primitives and builders against an independent reading of the
// same bytes: every builder into every tag, widening back, the single
// character codec, the copies and appends within their bounds, the trims
// and UTF-16 narrowing.
#include "harness.hpp"

using namespace fuzz;

namespace {

struct Freed {
  void operator()(XML_STRING *s) const { xmlstringfree(s); }
  void operator()(void *p) const { free(p); }
};
using String = std::unique_ptr<XML_STRING, Freed>;

std::wstring wideOf(const Chars &text) {
  std::wstring out;
  for (char32_t c : text) out += wchar_t(c);
  return out;
}

std::string cut(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find('\0'))); }

// The length table of utf8len: a lead byte gives its sequence length, any
// other byte counts as one character; a sequence cut by the terminator is
// still one character.
uint64_t utf8Count(const std::string &text) {
  uint64_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    auto b = uint8_t(text[i]);
    i += b >= 0xFC && b <= 0xFD   ? 6
         : b >= 0xF8 && b <= 0xFB ? 5
         : b >= 0xF0 && b <= 0xF7 ? 4
         : b >= 0xE0 && b <= 0xEF ? 3
         : b >= 0xC0 && b <= 0xDF ? 2
                                  : 1;
  }
  return count;
}

// A built string holds the expected characters, measures them and
// duplicates exactly.
void expectString(const XML_STRING *s, uint32_t tag, const Chars &expected) {
  FUZZ_CHECK(s && s->Encoding == tag);
  FUZZ_CHECK(charsOf(s) == expected);
  if (tag == XML_ENC_CHAR8 || tag == XML_ENC_WCHAR) FUZZ_CHECK(xmlstrlen(s) == expected.size());
  String copy(xmlstrdupe(s));
  FUZZ_CHECK(copy && copy->Encoding == tag && charsOf(copy.get()) == expected);
  std::unique_ptr<wchar_t, Freed> wide(xmlstringtowchar_t(s));
  if (s->Data) FUZZ_CHECK(wide && charsOfWide(wide.get()) == expected);
}

void builders(const std::string &bytes, const std::wstring &wide) {
  const Chars asBytes = widen(bytes), asUtf8 = decodeUtf8(bytes),
              asWide = charsOfWide(wide.c_str());
  for (uint32_t tag : kTags) {
    String fromChar8(xmlstringfromchar8(tag, bytes.c_str(), bytes.size()));
    expectString(fromChar8.get(), tag, asBytes);

    String fromUtf8(xmlstringfromUtf8(tag, bytes.c_str(), bytes.size()));
    if (tag == XML_ENC_UTF8) {
      // A copy from UTF-8 to UTF-8 keeps the bytes as they are.
      FUZZ_CHECK(fromUtf8 && fromUtf8->Encoding == tag);
      FUZZ_CHECK(bytes.empty() ? (!fromUtf8->Data || !*static_cast<char *>(fromUtf8->Data))
                               : bytes == static_cast<char *>(fromUtf8->Data));
    } else {
      expectString(fromUtf8.get(), tag, tag == XML_ENC_CHAR8 ? narrowed(asUtf8) : asUtf8);
    }

    String fromWide(xmlstringfromwchar_t(tag, wide.c_str(), wide.size()));
    if (tag != XML_ENC_UTF8 || fits(asWide, XML_ENC_UTF8))
      expectString(fromWide.get(), tag, tag == XML_ENC_CHAR8 ? narrowed(asWide) : asWide);
    else
      FUZZ_CHECK(fromWide && fromWide->Encoding == tag);
  }
  // Tags without a string form give a record without data; UTF-8 into the
  // UTF-16 tag is wchar_t text all the same.
  for (uint32_t tag : {0u, 5u, 9u}) {
    String s(xmlstringfromchar8(tag, bytes.c_str(), bytes.size()));
    FUZZ_CHECK(s && s->Encoding == tag && !s->Data && xmlstrlen(s.get()) == 0);
    FUZZ_CHECK(!xmlstringtowchar_t(s.get()));
  }
  String utf16(xmlstringfromUtf8(XML_ENC_UTF16, bytes.c_str(), bytes.size()));
  FUZZ_CHECK(utf16 && utf16->Encoding == XML_ENC_UTF16);
  FUZZ_CHECK(charsOfWide(static_cast<wchar_t *>(utf16->Data)) == asUtf8);
  FUZZ_CHECK(!xmlstringfromchar8(XML_ENC_CHAR8, bytes.c_str(), UINT64_MAX));
  FUZZ_CHECK(!xmlstringfromUtf8(XML_ENC_WCHAR, bytes.c_str(), UINT64_MAX));
  FUZZ_CHECK(!xmlstringfromwchar_t(XML_ENC_UTF8, wide.c_str(), UINT64_MAX));

  // Plain widening and narrowing.
  std::unique_ptr<wchar_t, Freed> widened(asciiTowchar(bytes.c_str()));
  FUZZ_CHECK(widened && charsOfWide(widened.get()) == asBytes);
  std::unique_ptr<char, Freed> narrow(unicodeToAscii(wide.c_str()));
  FUZZ_CHECK(narrow && widen(narrow.get()) == narrowed(asWide));

  FUZZ_CHECK(utf8len(bytes.c_str()) == utf8Count(bytes));
  XML_STRING view{XML_ENC_UTF8, const_cast<char *>(bytes.c_str())};
  FUZZ_CHECK(xmlstrlen(&view) == utf8Count(bytes));
  view.Encoding = XML_ENC_CHAR8;
  FUZZ_CHECK(xmlstrlen(&view) == bytes.size());
}

// The decoder step by step, against the independent one: same values, the
// same cursor moves, never past the terminator.
void codec(const std::string &bytes, const std::wstring &wide) {
  const char *cursor = bytes.c_str();
  auto p = reinterpret_cast<const unsigned char *>(bytes.c_str());
  const auto end = p + bytes.size();
  while (p < end) {
    const uint32_t expected = decodeRaw(p, end);
    FUZZ_CHECK(utf8Tochar(&cursor) == expected);
    FUZZ_CHECK(cursor == reinterpret_cast<const char *>(p));
  }
  for (wchar_t w : wide) {
    char out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const auto v = uint32_t(w);
    charToutf8(v, out);
    if (v > 0x7FFFFFFF) continue;
    FUZZ_CHECK(encodeUtf8(Chars(1, char32_t(v))) == out);
    const char *c = out;
    FUZZ_CHECK(utf8Tochar(&c) == v && *c == 0);
  }
}

// Copies and appends between strings of every pair of tags, with room as
// the caller must give it. Between the 8-bit tags they are byte copies;
// between an 8-bit tag and wchar_t text the characters are converted.
void appends(const std::string &a, const std::string &b, size_t count) {
  for (uint32_t dtag : kTags)
    for (uint32_t stag : kTags) {
      // The source: b's bytes under an 8-bit tag (read as UTF-8 under tag
      // 2), or b's bytes widened.
      String src(
          xmlstringfromchar8(stag == XML_ENC_WCHAR ? stag : XML_ENC_CHAR8, b.c_str(), b.size()));
      FUZZ_CHECK(src);
      if (!src->Data) continue;
      src->Encoding = stag;
      const Chars srcChars = charsOf(src.get());
      const bool bytesBoth = dtag != XML_ENC_WCHAR && stag != XML_ENC_WCHAR;
      const std::string srcBytes = bytesBoth ? static_cast<char *>(src->Data) : "";

      // The destination starts as a's bytes as characters.
      String init(xmlstringfromchar8(dtag, a.c_str(), a.size()));
      FUZZ_CHECK(init);
      const size_t unit = dtag == XML_ENC_WCHAR ? sizeof(wchar_t) : 1;
      const size_t before = !init->Data             ? 0
                            : dtag == XML_ENC_WCHAR ? wcslen(static_cast<wchar_t *>(init->Data))
                                                    : strlen(static_cast<char *>(init->Data));
      const std::string initBytes = bytesBoth && init->Data ? static_cast<char *>(init->Data) : "";
      auto fresh = [&](uint64_t capacity) {
        String d(xmlstringalloc(dtag, capacity));
        FUZZ_CHECK(d && d->Encoding == dtag && d->Data && xmlstrlen(d.get()) == 0);
        FUZZ_CHECK(before < capacity);
        if (before) memcpy(d->Data, init->Data, before * unit);
        return d;
      };
      auto bytesOf = [](const String &d) { return std::string(static_cast<char *>(d->Data)); };
      const Chars joined = widen(a) + srcChars;

      // Room for everything: a source character needs at most six units.
      const uint64_t room = before + 6 * srcChars.size() + 8;
      String d = fresh(room);
      FUZZ_CHECK(xmlstrcat(d.get(), room * unit, src.get()) == d.get());
      if (bytesBoth)
        FUZZ_CHECK(bytesOf(d) == initBytes + srcBytes);
      else
        FUZZ_CHECK(charsOf(d.get()) == joined);
      d = fresh(room);
      FUZZ_CHECK(xmlstrncat(d.get(), room, src.get(), room) == d.get());
      if (bytesBoth)
        FUZZ_CHECK(bytesOf(d) == initBytes + srcBytes);
      else
        FUZZ_CHECK(charsOf(d.get()) == joined);

      if (!bytesBoth) {
        // Counts are in the destination's units: nothing lands past the
        // room (the sanitizer watches) and the text stays terminated.
        d = fresh(before + count + 1);
        xmlstrncat(d.get(), before + count + 1, src.get(), count);
        FUZZ_CHECK(xmlstrlen(d.get()) <= before + count);
        d = String(xmlstringalloc(dtag, count + 1));
        FUZZ_CHECK(d && xmlstrncpy(d.get(), count + 1, src.get(), count) == 0);
        continue;
      }
      // strlcat: the size is the whole block; the result is cut to size - 1.
      const uint64_t size = count + 1;
      d = fresh(std::max<uint64_t>(size, before + 1));
      xmlstrcat(d.get(), size, src.get());
      FUZZ_CHECK(bytesOf(d) ==
                 (size > before ? (initBytes + srcBytes).substr(0, size - 1) : initBytes));

      // strncat: at most count bytes, then a terminator.
      d = fresh(before + count + 1);
      xmlstrncat(d.get(), before + count + 1, src.get(), count);
      FUZZ_CHECK(bytesOf(d) == initBytes + srcBytes.substr(0, count));

      // strncpy into a block full of 'z': the source's bytes, then zeros up
      // to count when it is shorter; no terminator of its own otherwise.
      d = String(xmlstringalloc(dtag, count + 2));
      FUZZ_CHECK(d && d->Data);
      memset(d->Data, 'z', count + 1);
      FUZZ_CHECK(xmlstrncpy(d.get(), count + 2, src.get(), count) == 0);
      const std::string out(static_cast<char *>(d->Data), count + 1);
      if (srcBytes.size() < count)
        FUZZ_CHECK(out == srcBytes + std::string(count - srcBytes.size(), '\0') + "z");
      else
        FUZZ_CHECK(out == srcBytes.substr(0, count) + "z");
    }
}

void trims(const std::string &bytes, char c) {
  auto reference = [](Chars text, std::initializer_list<char32_t> passes) {
    for (char32_t ch : passes) {
      size_t first = text.find_first_not_of(ch);
      if (first == Chars::npos) {
        text.clear();
        break;
      }
      text = text.substr(first, text.find_last_not_of(ch) - first + 1);
    }
    return text;
  };
  std::string t = bytes;
  strtrim(t.data(), c);
  FUZZ_CHECK(widen(t.c_str()) == reference(widen(bytes), {char32_t(uint8_t(c))}));
  t = bytes;
  trimWhiteSpace(t.data());
  FUZZ_CHECK(widen(t.c_str()) == trimmed(widen(bytes)));
  std::wstring w(bytes.begin(), bytes.end());
  for (wchar_t &ch : w) ch = wchar_t(uint8_t(ch));
  std::wstring v = w;
  FUZZ_CHECK(wcstrim(v.data(), wchar_t(uint8_t(c))) == v.data());
  FUZZ_CHECK(charsOfWide(v.c_str()) == reference(charsOfWide(w.c_str()), {char32_t(uint8_t(c))}));
  v = w;
  strtrim_w(v.data(), wchar_t(uint8_t(c)));
  FUZZ_CHECK(charsOfWide(v.c_str()) == reference(charsOfWide(w.c_str()), {char32_t(uint8_t(c))}));
  v = w;
  trimWhiteSpace2(v.data());
  FUZZ_CHECK(charsOfWide(v.c_str()) == trimmed(charsOfWide(w.c_str())));
}

// A document behind a byte-order mark narrows to 8-bit text: a surrogate
// pair is one character, and what does not fit becomes '?'.
void utf16(std::string_view data, bool bigEndian) {
  std::string doc = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  doc.append(data.substr(0, data.size() & ~size_t(1)));
  doc.append(2, '\0');
  std::vector<uint16_t> units;
  for (size_t i = 2; i + 1 < doc.size(); i += 2) {
    auto lo = uint8_t(doc[i + (bigEndian ? 1 : 0)]), hi = uint8_t(doc[i + (bigEndian ? 0 : 1)]);
    uint16_t u = uint16_t(hi << 8 | lo);
    if (!u) break;
    units.push_back(u);
  }
  FUZZ_CHECK(strlen_char16(reinterpret_cast<const uint16_t *>(doc.data() + 2)) == units.size());
  std::string expected;
  for (size_t i = 0; i < units.size(); ++i) {
    uint16_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000)
      ++i;
    expected += u > 0xFF ? '?' : char(u);
  }
  uint8_t flag = 0;
  std::unique_ptr<char, Freed> text(convertUTF16(doc.data(), &flag));
  FUZZ_CHECK(text && flag == 1 && expected == text.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in(data, size);
  const size_t count = in.byte() % 64;
  const char trimChar = char(in.byte() | 1);
  const size_t split = in.byte();
  const std::string a = cut(in.take(split)), b = cut(in.rest());
  std::wstring wide;
  for (char32_t c : decodeUtf8(b))
    if (c) wide += wchar_t(c);
  for (size_t i = 0; i + 4 <= a.size(); i += 4) {
    uint32_t unit;
    memcpy(&unit, a.data() + i, 4);
    if (unit) wide += wchar_t(unit);
  }

  builders(a, wide);
  builders(b, wideOf(decodeUtf8(a)));
  codec(a, wide);
  codec(b, wide);
  appends(a, b, count);
  trims(a, trimChar);
  trims(b, ' ');
  utf16(b, false);
  utf16(b, true);

  uint8_t flag = 0;
  std::string plain = "<?xml" + a;
  FUZZ_CHECK(convertUTF16(plain.data(), &flag) == plain.data() && flag == 0);
  return 0;
}
