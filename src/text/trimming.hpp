// The one trim rule of the library: spaces, then tabs, then spaces again
// go from each end of a text, so the outer runs of a blank margin go and a
// margin that alternates more often keeps its inner part. An element's
// content and the exported trims both cut their texts by it.
#pragma once

#include "text/text_units.hpp"

namespace kx {

// The units trimmed, in the order they are trimmed.
template <class Unit>
inline constexpr Unit kTrimOrder[3] = {Unit(' '), Unit('\t'), Unit(' ')};

// A single span trimmed by the rule.
template <class Unit>
inline Span<Unit> trimSpan(Span<Unit> s) noexcept {
  // Most texts have nothing to trim at either end.
  auto trimmable = [](Unit c) { return c == Unit(' ') || c == Unit('\t'); };
  if (s.empty() || (!trimmable(s.b[0]) && !trimmable(s.e[-1]))) return s;
  for (const Unit c : kTrimOrder<Unit>) {
    while (s.b < s.e && *s.b == c) ++s.b;
    while (s.e > s.b && s.e[-1] == c) --s.e;
  }
  return s;
}

}  // namespace kx
