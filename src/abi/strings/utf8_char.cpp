// One character in or out of UTF-8, for callers who walk text themselves.
#include "KestXMLDrv.h"
#include "text/codec.hpp"

extern "C" void charToutf8(uint32_t CodePoint, char *Out) noexcept {
  if (!Out) return;
  auto *out = reinterpret_cast<unsigned char *>(Out);
  out[kx::encodeUtf8(CodePoint, out)] = 0;
}

// The cursor never passes the terminator: at the terminator it stays put,
// and a sequence cut short there stops on it.
extern "C" uint32_t utf8Tochar(const char **Cursor) noexcept {
  if (!Cursor || !*Cursor) return kx::kBadSequence;
  auto *p = reinterpret_cast<const unsigned char *>(*Cursor);
  if (*p == 0) return 0;
  const uint32_t c = kx::decodeUtf8(p, nullptr);
  *Cursor = reinterpret_cast<const char *>(p);
  return c;
}
