// Appending a piece to a heap text by replacing the text with a new block
// of a given size. Each call copies everything accumulated, so these suit a
// few appends, not building text character by character.
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"

namespace {

size_t boundedLength(const char *s, size_t bound) noexcept { return strnlen(s, bound); }
size_t boundedLength(const wchar_t *s, size_t bound) noexcept { return wcsnlen(s, bound); }

// The new block holds at most size - 1 units of text and its terminator, so
// too small a size truncates (a size of 0, with no room even for the
// terminator, changes nothing). A failed allocation leaves the text as it was.
template <class Unit>
void appendGrowing(Unit **text, const Unit *piece, uint64_t size) noexcept {
  if (!text || !*text || !piece || size == 0) return;
  auto *block = static_cast<Unit *>(::calloc(size, sizeof(Unit)));
  if (!block) return;
  const size_t room = size - 1;
  const size_t kept = boundedLength(*text, room);
  const size_t added = boundedLength(piece, room - kept);
  memcpy(block, *text, kept * sizeof(Unit));
  memcpy(block + kept, piece, added * sizeof(Unit));
  ::free(*text);
  *text = block;
}

}  // namespace

extern "C" void strAppend_char(char **Text, const char *Piece, uint64_t Size) noexcept {
  appendGrowing(Text, Piece, Size);
}

extern "C" void strAppend_wchar(wchar_t **Text, const wchar_t *Piece, uint64_t Size) noexcept {
  appendGrowing(Text, Piece, Size);
}
