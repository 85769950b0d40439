// Removing runs of one character from both ends of a text, in place.
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "text/trimming.hpp"

namespace {

// Each trim first finds the range to keep, then slides it to the front of the caller's buffer and
// ends it with a new terminator, so nothing is allocated and the caller's pointer stays good. One
// template cuts a given character, the other whatever kx::trimSpan cuts. The length overloads let
// both serve char and wchar_t.
size_t lengthOf(const char *s) noexcept { return strlen(s); }
size_t lengthOf(const wchar_t *s) noexcept { return wcslen(s); }

template <class Unit>
void trimBothEnds(Unit *text, Unit c) noexcept {
  if (!text || !text[0]) return;
  const size_t length = lengthOf(text);
  size_t start = 0;
  while (start < length && text[start] == c) ++start;
  // Stopping at start keeps a text made only of c from being cut twice: "xxx" gives start 3 and
  // stop 3, and so becomes empty.
  size_t stop = length;
  while (stop > start && text[stop - 1] == c) --stop;
  if (start == 0 && stop == length) return;
  // The two ranges may overlap, hence memmove. For "--ab-" start is 2 and stop is 4, so two units
  // move to the front and the terminator lands at index 2.
  if (start) memmove(text, text + start, (stop - start) * sizeof(Unit));
  text[stop - start] = 0;
}

// By the trim rule an element's content is cut by too.
template <class Unit>
void trimBlanks(Unit *text) noexcept {
  if (!text) return;
  const kx::Span<Unit> whole{text, text + lengthOf(text)};
  const kx::Span<Unit> kept = kx::trimSpan(whole);
  // Nothing to cut means nothing is written to the buffer.
  if (kept.b == whole.b && kept.e == whole.e) return;
  if (kept.b != text) memmove(text, kept.b, kept.size() * sizeof(Unit));
  text[kept.size()] = 0;
}

}  // namespace

extern "C" void strtrim(char *Text, char Character) noexcept { trimBothEnds(Text, Character); }
extern "C" void strtrim_w(wchar_t *Text, wchar_t Character) noexcept {
  trimBothEnds(Text, Character);
}
extern "C" wchar_t *wcstrim(wchar_t *Text, wchar_t Character) noexcept {
  trimBothEnds(Text, Character);
  return Text;
}
extern "C" void trimWhiteSpace(char *Text) noexcept { trimBlanks(Text); }
extern "C" void trimWhiteSpace2(wchar_t *Text) noexcept { trimBlanks(Text); }
