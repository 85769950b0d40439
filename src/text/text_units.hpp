// The units the engine scans. Markup is ASCII, so 8-bit and UTF-8 text are
// scanned as bytes (no byte of a multi-byte UTF-8 sequence is ASCII) and
// wchar_t text as 32-bit units; one template serves both.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include <initializer_list>

#include "text/byte_scan.hpp"

namespace kx {

template <class Unit>
struct Span {
  const Unit *b = nullptr, *e = nullptr;
  size_t size() const noexcept { return static_cast<size_t>(e - b); }
  bool empty() const noexcept { return b == e; }
};

template <class Unit>
inline bool sameText(Span<Unit> x, Span<Unit> y) noexcept {
  const size_t n = x.size();
  if (n != y.size()) return false;
  if constexpr (sizeof(Unit) == 1) {
    // Most names are short: up to sixteen bytes as two words each that may
    // overlap, without a call.
    auto same = [&x, &y](auto word, size_t at) {
      decltype(word) a, b;
      memcpy(&a, x.b + at, sizeof a);
      memcpy(&b, y.b + at, sizeof b);
      return a == b;
    };
    if (n >= 8 && n <= 16) return same(uint64_t{}, 0) && same(uint64_t{}, n - 8);
    if (n >= 4 && n < 8) return same(uint32_t{}, 0) && same(uint32_t{}, n - 4);
    if (n < 4) {
      for (size_t i = 0; i < n; ++i)
        if (x.b[i] != y.b[i]) return false;
      return true;
    }
  }
  return memcmp(x.b, y.b, n * sizeof(Unit)) == 0;
}

// Copies n units; the shortest runs (many names and values) without a call.
template <class Unit>
inline void copyRun(Unit *to, const Unit *from, size_t n) noexcept {
  if constexpr (sizeof(Unit) == 1) {
    // Up to sixteen bytes as two word copies that may overlap, the
    // shortest first.
    if (n < 4) {  // written out: a loop here is turned into a library call
      if (n >= 2) {
        memcpy(to, from, 2);
        memcpy(to + n - 2, from + n - 2, 2);
      } else if (n == 1) {
        *to = *from;
      }
      return;
    }
    if (n < 8) {
      memcpy(to, from, 4);
      memcpy(to + n - 4, from + n - 4, 4);
      return;
    }
    if (n <= 16) {
      memcpy(to, from, 8);
      memcpy(to + n - 8, from + n - 8, 8);
      return;
    }
  }
  if (n > 4) {
    memcpy(to, from, n * sizeof(Unit));
    return;
  }
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
}

// Character classes of the ASCII range, by table lookup in the hot loops.
enum : uint8_t {
  kBlank = 1,     // space, tab, line feed, carriage return
  kNameEnd = 2,   // what ends an element name: blank, '/', '>', '<' (which begins another tag)
  kAttrStop = 4,  // what ends an attribute name: blank, '=', '>'
};

struct ClassTable {
  uint8_t c[256];  // bytes 128 and up (and wchar_t units beyond) have no class
};

inline constexpr ClassTable makeClasses() noexcept {
  ClassTable t{};
  for (unsigned char b : {' ', '\t', '\n', '\r'}) t.c[b] = kBlank | kNameEnd | kAttrStop;
  for (unsigned char b : {'/', '>', '<'}) t.c[b] |= kNameEnd;
  for (unsigned char b : {'>', '='}) t.c[b] |= kAttrStop;
  t.c[0] |= kNameEnd | kAttrStop;  // the terminator ends every run
  return t;
}

inline constexpr ClassTable kClasses = makeClasses();

inline bool hasClass(unsigned char u, uint8_t cls) noexcept { return kClasses.c[u] & cls; }
inline bool hasClass(wchar_t u, uint8_t cls) noexcept {
  const auto v = static_cast<uint32_t>(u);
  return v < 128 && (kClasses.c[v] & cls);
}

template <class Unit>
inline bool isBlank(Unit u) noexcept {
  return hasClass(u, kBlank);
}

// Whether the ASCII literal lit stands at p (within end).
template <class Unit, size_t N>
inline bool startsWith(const Unit *p, const Unit *end, const char (&lit)[N]) noexcept {
  constexpr size_t n = N - 1;
  if (static_cast<size_t>(end - p) < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (p[i] != static_cast<Unit>(static_cast<unsigned char>(lit[i]))) return false;
  return true;
}

// Searches one fixed ASCII pattern forward through one text. A search that
// failed from some point fails for every later point too, so it is not
// repeated: many unterminated constructs cost one scan, not one each.
template <class Unit, size_t N>
class Finder {
 public:
  explicit Finder(const char (&pattern)[N]) noexcept : pattern_(pattern) {}
  const Unit *find(const Unit *p, const Unit *end) noexcept {
    if (failedFrom_ && p >= failedFrom_) return nullptr;
    const Unit *q = p;
    const Unit first = static_cast<Unit>(static_cast<unsigned char>(pattern_[0]));
    while ((q = findUnit(q, end, first)) != nullptr) {
      if (N == 2 || startsWith(q, end, pattern_)) return q;
      ++q;
    }
    if (!failedFrom_ || p < failedFrom_) failedFrom_ = p;
    return nullptr;
  }

 private:
  const char (&pattern_)[N];
  const Unit *failedFrom_ = nullptr;
};

}  // namespace kx
