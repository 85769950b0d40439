// Texts as lists of units, so one table can describe byte and wchar_t
// strings alike, and heap copies of exactly their size, so that a read or
// write past a terminator or a block's end shows up in the sanitizer build.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KestXMLDrv.h"

namespace kxtest {

using Units = std::vector<uint32_t>;

inline Units units(const std::string &bytes) {
  Units u;
  for (unsigned char b : bytes) u.push_back(b);
  return u;
}
inline Units units(const std::wstring &wide) {
  Units u;
  for (wchar_t w : wide) u.push_back(static_cast<uint32_t>(w));
  return u;
}

inline size_t widthOf(uint32_t tag) { return tag == XML_ENC_WCHAR || tag == XML_ENC_UTF16 ? 4 : 1; }

struct FreeBlock {
  void operator()(void *p) const { std::free(p); }
};
using Block = std::unique_ptr<void, FreeBlock>;

// A heap block of exactly these units (no terminator added).
inline Block heapBlock(const Units &u, size_t width) {
  void *p = std::malloc(u.empty() ? 1 : u.size() * width);
  for (size_t i = 0; i < u.size(); ++i) {
    if (width == 1)
      static_cast<unsigned char *>(p)[i] = static_cast<unsigned char>(u[i]);
    else
      static_cast<wchar_t *>(p)[i] = static_cast<wchar_t>(u[i]);
  }
  return Block(p);
}

// A heap copy of a text and its terminator, nothing more.
inline Block heapText(const Units &text, size_t width) {
  Units t = text;
  t.push_back(0);
  return heapBlock(t, width);
}
inline Block heapText(const std::string &s) { return heapText(units(s), 1); }
inline Block heapText(const std::wstring &s) { return heapText(units(s), 4); }

// The units of a block, count of them.
inline Units blockUnits(const void *p, size_t count, size_t width) {
  Units u;
  for (size_t i = 0; i < count; ++i)
    u.push_back(width == 1 ? static_cast<const unsigned char *>(p)[i]
                           : static_cast<uint32_t>(static_cast<const wchar_t *>(p)[i]));
  return u;
}

// The units of zero-terminated text (terminator excluded).
inline Units textUnits(const void *p, size_t width) {
  size_t n = 0;
  if (width == 1)
    while (static_cast<const unsigned char *>(p)[n]) ++n;
  else
    while (static_cast<const wchar_t *>(p)[n]) ++n;
  return blockUnits(p, n, width);
}

struct FreeString {
  void operator()(XML_STRING *s) const { xmlstringfree(s); }
};
using String = std::unique_ptr<XML_STRING, FreeString>;

}  // namespace kxtest
