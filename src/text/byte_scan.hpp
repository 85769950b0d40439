// The byte-scan kernels: the few loops that look at every unit of a
// document, written once so that each fast path has one home. They read
// whole words or 16-byte vectors where the target has them, and never past
// the end they are given.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kx {

// Length of the run of ASCII bytes at the start of [p, end), eight at a time.
inline size_t asciiRun(const unsigned char *p, const unsigned char *end) noexcept {
  const unsigned char *q = p;
  while (end - q >= 8) {
    uint64_t word;
    memcpy(&word, q, sizeof word);
    if (word & 0x8080808080808080ull) break;
    q += 8;
  }
  while (q != end && *q < 0x80) ++q;
  return static_cast<size_t>(q - p);
}

// Documents are mostly ASCII: 64 bytes looked at per step where SSE2 is
// there, the last few and any other target through asciiRun.
inline size_t longAsciiRun(const unsigned char *p, const unsigned char *end) noexcept {
  const unsigned char *q = p;
#if defined(__SSE2__)
  while (end - q >= 64) {
    const auto *v = reinterpret_cast<const __m128i *>(q);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                     _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    if (_mm_movemask_epi8(any)) break;
    q += 64;
  }
#endif
  return static_cast<size_t>(q - p) + asciiRun(q, end);
}

// First unit equal to c in [p, end), or nullptr. The next few units are
// looked at directly, since markup is short and a call costs more; runs
// longer than that go to the library's search, faster on long texts.
inline const unsigned char *findUnit(const unsigned char *p, const unsigned char *end,
                                     unsigned char c) noexcept {
#if defined(__SSE2__)
  // Sixteen at a time, loads never past end.
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(c));
  for (int i = 0; i < 4 && end - p >= 16; ++i, p += 16) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(units, wanted)));
    if (mask) return p + __builtin_ctz(mask);
  }
  if (end - p >= 16)
    return static_cast<const unsigned char *>(memchr(p, c, static_cast<size_t>(end - p)));
  for (; p < end; ++p)
    if (*p == c) return p;
  return nullptr;
#else
  for (int i = 0; i < 8 && p < end; ++i, ++p)
    if (*p == c) return p;
  return p < end ? static_cast<const unsigned char *>(memchr(p, c, static_cast<size_t>(end - p)))
                 : nullptr;
#endif
}
// First unit equal to a or to b in [p, end), or nullptr; sixteen at a time
// where SSE2 is there.
inline const unsigned char *findEither(const unsigned char *p, const unsigned char *end,
                                       unsigned char a, unsigned char b) noexcept {
#if defined(__SSE2__)
  const __m128i wantA = _mm_set1_epi8(static_cast<char>(a)),
                wantB = _mm_set1_epi8(static_cast<char>(b));
  for (; end - p >= 16; p += 16) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(units, wantA), _mm_cmpeq_epi8(units, wantB));
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)))
      return p + __builtin_ctz(mask);
  }
#endif
  for (; p < end; ++p)
    if (*p == a || *p == b) return p;
  return nullptr;
}
// First unit equal to a, b or c in [p, end), or nullptr. Most texts hold
// none, so long ones are looked at 64 bytes at a time where SSE2 is there;
// inlined, as a loop of its caller's own.
[[gnu::always_inline]] inline const unsigned char *findAnyOf(const unsigned char *p,
                                                             const unsigned char *end,
                                                             unsigned char a, unsigned char b,
                                                             unsigned char c) noexcept {
#if defined(__SSE2__)
  const __m128i wantA = _mm_set1_epi8(static_cast<char>(a)),
                wantB = _mm_set1_epi8(static_cast<char>(b)),
                wantC = _mm_set1_epi8(static_cast<char>(c));
  auto hits = [&](const unsigned char *at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, wantA), _mm_cmpeq_epi8(v, wantB)),
                        _mm_cmpeq_epi8(v, wantC));
  };
  for (; end - p >= 64; p += 64)
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(hits(p), hits(p + 16)),
                                       _mm_or_si128(hits(p + 32), hits(p + 48)))))
      break;
  for (; end - p >= 16; p += 16)
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits(p))))
      return p + __builtin_ctz(mask);
#endif
  for (; p < end; ++p)
    if (*p == a || *p == b || *p == c) return p;
  return nullptr;
}
inline const wchar_t *findAnyOf(const wchar_t *p, const wchar_t *end, wchar_t a, wchar_t b,
                                wchar_t c) noexcept {
  for (; p < end; ++p)
    if (*p == a || *p == b || *p == c) return p;
  return nullptr;
}

inline const wchar_t *findEither(const wchar_t *p, const wchar_t *end, wchar_t a,
                                 wchar_t b) noexcept {
  for (; p < end; ++p)
    if (*p == a || *p == b) return p;
  return nullptr;
}

inline const wchar_t *findUnit(const wchar_t *p, const wchar_t *end, wchar_t c) noexcept {
  for (int i = 0; i < 8 && p < end; ++i, ++p)
    if (*p == c) return p;
  return p < end ? wmemchr(p, c, static_cast<size_t>(end - p)) : nullptr;
}

}  // namespace kx
