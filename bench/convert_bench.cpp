// Converting a 1 MB and a 16 MB text between each pair of string forms
// through the exported builders: prints MB/s (of the source's bytes) for
// each, and how much longer the large text took, which stays near 16 when
// the cost is linear in the size.
#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KestXMLDrv.h"

namespace {

struct Texts {
  std::string char8, utf8;
  std::wstring wide;
};

// Characters that every form holds (Latin-1): ASCII, or every 16th an é
// so that the multi-byte paths are taken too.
Texts makeTexts(size_t characters, bool ascii) {
  Texts t;
  for (size_t i = 0; i < characters; ++i) {
    const unsigned c = (!ascii && i % 16 == 15) ? 0xE9 : "abcdefghij <>/=\"klmnopq"[i % 23];
    t.char8 += static_cast<char>(c);
    t.wide += static_cast<wchar_t>(c);
    if (c < 0x80) {
      t.utf8 += static_cast<char>(c);
    } else {
      t.utf8 += static_cast<char>(0xC0 | (c >> 6));
      t.utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return t;
}

struct Pair {
  const char *name;
  size_t (*sourceBytes)(const Texts &);
  XML_STRING *(*convert)(const Texts &);
};

XML_STRING *toString(wchar_t *wide) {
  // xmlstringtowchar_t hands back a plain block; wrap it so all results free alike.
  auto *s = static_cast<XML_STRING *>(calloc(1, sizeof(XML_STRING)));
  s->Encoding = XML_ENC_WCHAR;
  s->Data = wide;
  return s;
}

const Pair kPairs[] = {
    {"8-bit -> UTF-8  ", [](const Texts &t) { return t.char8.size(); },
     [](const Texts &t) {
       return xmlstringfromchar8(XML_ENC_UTF8, t.char8.c_str(), t.char8.size());
     }},
    {"UTF-8 -> 8-bit  ", [](const Texts &t) { return t.utf8.size(); },
     [](const Texts &t) {
       return xmlstringfromUtf8(XML_ENC_CHAR8, t.utf8.c_str(), t.utf8.size());
     }},
    {"8-bit -> wchar_t", [](const Texts &t) { return t.char8.size(); },
     [](const Texts &t) {
       return xmlstringfromchar8(XML_ENC_WCHAR, t.char8.c_str(), t.char8.size());
     }},
    {"wchar_t -> 8-bit", [](const Texts &t) { return t.wide.size() * sizeof(wchar_t); },
     [](const Texts &t) {
       return xmlstringfromwchar_t(XML_ENC_CHAR8, t.wide.c_str(), t.wide.size());
     }},
    {"UTF-8 -> wchar_t", [](const Texts &t) { return t.utf8.size(); },
     [](const Texts &t) {
       XML_STRING s = {XML_ENC_UTF8, const_cast<char *>(t.utf8.c_str())};
       return toString(xmlstringtowchar_t(&s));
     }},
    {"wchar_t -> UTF-8", [](const Texts &t) { return t.wide.size() * sizeof(wchar_t); },
     [](const Texts &t) {
       return xmlstringfromwchar_t(XML_ENC_UTF8, t.wide.c_str(), t.wide.size());
     }},
};

// Best of a few runs, in seconds.
double timeOf(const Pair &pair, const Texts &t, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    XML_STRING *s = pair.convert(t);
    const auto stop = std::chrono::steady_clock::now();
    if (!s || !s->Data) {
      std::fprintf(stderr, "%s failed\n", pair.name);
      std::exit(1);
    }
    xmlstringfree(s);
    best = std::min(best, std::chrono::duration<double>(stop - start).count());
  }
  return best;
}

}  // namespace

int main() {
  // Keep large blocks in the heap so that repeated runs reuse warm pages:
  // otherwise every 16 MB result is a fresh mapping and the figure is the
  // kernel zeroing new pages, a cost of any code that makes such a block.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  constexpr size_t kSmall = 1u << 20, kLarge = 16u << 20;
  for (bool ascii : {true, false}) {
    const Texts small = makeTexts(kSmall, ascii), large = makeTexts(kLarge, ascii);
    std::printf("%s text, 1 Mi and 16 Mi characters\n",
                ascii ? "ASCII" : "Latin-1 (1 in 16 non-ASCII)");
    std::printf("  %-16s  %12s  %12s  %10s\n", "conversion", "1 MB: MB/s", "16 MB: MB/s", "time x");
    for (const Pair &pair : kPairs) {
      const double ts = timeOf(pair, small, 7), tl = timeOf(pair, large, 3);
      const double mbS = pair.sourceBytes(small) / 1e6 / ts,
                   mbL = pair.sourceBytes(large) / 1e6 / tl;
      std::printf("  %-16s  %12.0f  %12.0f  %10.1f\n", pair.name, mbS, mbL, tl / ts);
    }
  }
  return 0;
}
