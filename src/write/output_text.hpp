// The writer's one growing output buffer, in one output encoding. Pieces
// are appended at the end; tree strings are decoded in their own encoding
// and encoded in the output's on the way in. Growth is geometric, so
// writing n units costs O(n) whatever the shape of the tree.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "text/byte_scan.hpp"
#include "text/codec.hpp"
#include "text/encoders.hpp"
#include "tree/tree_text.hpp"

namespace kx {

template <class Encoder>
class OutputText {
 public:
  using Unit = typename Encoder::Unit;

  OutputText() noexcept = default;
  OutputText(const OutputText &) = delete;
  OutputText &operator=(const OutputText &) = delete;
  ~OutputText() { ::free(units_); }

  size_t size() const noexcept { return size_; }
  Unit *data() noexcept { return units_; }

  // Room for n more units and a terminator.
  [[nodiscard]] bool reserve(size_t n) noexcept { return capacity_ - size_ > n || grow(n); }

  // Markup: ASCII pieces, the same characters in every encoding.
  [[nodiscard]] bool ascii(const char *piece, size_t n) noexcept {
    if (!reserve(n)) return false;
    Unit *out = units_ + size_;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<Unit>(static_cast<unsigned char>(piece[i]));
    size_ += n;
    return true;
  }
  template <size_t N>
  [[nodiscard]] bool ascii(const char (&piece)[N]) noexcept {
    return ascii(piece, N - 1);
  }
  [[nodiscard]] bool unit(char c) noexcept {
    if (!reserve(1)) return false;
    units_[size_++] = static_cast<Unit>(static_cast<unsigned char>(c));
    return true;
  }
  [[nodiscard]] bool repeat(char c, size_t n) noexcept {
    if (!reserve(n)) return false;
    if constexpr (sizeof(Unit) == 1)
      memset(units_ + size_, c, n);
    else
      wmemset(units_ + size_, static_cast<wchar_t>(c), n);
    size_ += n;
    return true;
  }

  // The n units written at from, once more at the end.
  [[nodiscard]] bool again(size_t from, size_t n) noexcept {
    if (!reserve(n)) return false;
    memcpy(units_ + size_, units_ + from, n * sizeof(Unit));
    size_ += n;
    return true;
  }

  // A tree string, read in its own encoding and written in this one. When
  // doubleQuote is given, it tells whether the text holds a '"'. A tree's
  // strings are mostly in the encoding written: those are copied here, the
  // others converted out of line.
  [[nodiscard]] bool text(const TreeText &t, bool *doubleQuote = nullptr) noexcept {
    if (!t.data) return true;
    if (t.encoding == Encoder::kEncoding)
      return copyUnits(static_cast<const Unit *>(t.data), doubleQuote);
    return convertedText(t, doubleQuote);
  }

  Unit &operator[](size_t i) noexcept { return units_[i]; }

  // Inside a comment no two dashes may stand together: every dash that
  // follows a dash in units [from, size) gets a space before it.
  [[nodiscard]] bool separateDashes(size_t from) noexcept {
    size_t extra = 0;
    for (size_t i = from + 1; i < size_; ++i)
      extra += units_[i] == Unit('-') && units_[i - 1] == Unit('-');
    if (extra == 0) return true;
    if (!reserve(extra)) return false;
    size_t read = size_, write = size_ + extra;
    while (read > from) {
      const Unit u = units_[--read];
      units_[--write] = u;
      if (u == Unit('-') && read > from && units_[read - 1] == Unit('-'))
        units_[--write] = Unit(' ');
    }
    size_ += extra;
    return true;
  }

  // Makes units [from, size) one CDATA section when a reader would take them
  // for markup as they stand: they hold a '<', an '&' that begins no
  // reference, or "]]>". Each "]]>" is split across two sections, and so is
  // each "<!--": comments are removed from a document before anything else
  // is read, inside CDATA too.
  [[nodiscard]] bool cdataIfNeeded(size_t from) noexcept {
    size_t ends = 0;  // "]]>" and "<!--" inside, each to be split
    bool needed = false;
    for (size_t i = from; (i = nextMarkupUnit(i)) < size_; ++i) {
      const Unit u = units_[i];
      if (u == Unit('<')) {
        needed = true;
        ends += commentOpenerAt(i);
      } else if (u == Unit('&')) {
        needed = needed || !beginsReference(i);
      } else if (u == Unit('>') && i >= from + 2 && units_[i - 1] == Unit(']') &&
                 units_[i - 2] == Unit(']')) {
        needed = true;
        ++ends;
      }
    }
    if (!needed) return true;
    static constexpr char kOpen[] = "<![CDATA[", kClose[] = "]]>", kSplit[] = "]]><![CDATA[";
    const size_t open = sizeof kOpen - 1, close = sizeof kClose - 1, split = sizeof kSplit - 1;
    if (ends > (SIZE_MAX / sizeof(Unit) - open - close) / split) return false;
    const size_t extra = open + close + ends * split;
    if (!reserve(extra)) return false;
    // From the back: the closing marker, the units with each "]]>" split
    // after its "]]" and each "<!--" after its "<!-", then the opening
    // marker in front.
    size_t read = size_, write = size_ + extra;
    for (size_t k = close; k > 0; --k) units_[--write] = Unit(kClose[k - 1]);
    while (read > from) {
      const Unit u = units_[--read];
      units_[--write] = u;
      if ((u == Unit('>') && read >= from + 2 && units_[read - 1] == Unit(']') &&
           units_[read - 2] == Unit(']')) ||
          (u == Unit('-') && read >= from + 3 && commentOpenerAt(read - 3)))
        for (size_t k = split; k > 0; --k) units_[--write] = Unit(kSplit[k - 1]);
    }
    for (size_t k = open; k > 0; --k) units_[--write] = Unit(kOpen[k - 1]);
    size_ += extra;
    return true;
  }

  // Hands the text over as an exact-size, zero-terminated block.
  Unit *release() noexcept {
    if (!reserve(0)) return nullptr;
    units_[size_] = 0;
    void *exact = ::realloc(units_, (size_ + 1) * sizeof(Unit));
    Unit *out = static_cast<Unit *>(exact ? exact : units_);
    units_ = nullptr;
    size_ = capacity_ = 0;
    return out;
  }

 private:
  static constexpr size_t kShort = 32;

  bool commentOpenerAt(size_t i) const noexcept {
    return i + 3 < size_ && units_[i] == Unit('<') && units_[i + 1] == Unit('!') &&
           units_[i + 2] == Unit('-') && units_[i + 3] == Unit('-');
  }

  // The first '<', '&' or '>' at or after unit i, or size.
  size_t nextMarkupUnit(size_t i) const noexcept {
    const Unit *found = findAnyOf(units_ + i, units_ + size_, Unit('<'), Unit('&'), Unit('>'));
    return found ? static_cast<size_t>(found - units_) : size_;
  }

  // Whether the '&' at i begins a reference: a name, "#" and digits, or "#x"
  // and hex digits, then ';'.
  bool beginsReference(size_t i) const noexcept {
    auto in = [](Unit u, char lo, char hi) { return u >= Unit(lo) && u <= Unit(hi); };
    auto letter = [&](Unit u) {
      return in(u, 'a', 'z') || in(u, 'A', 'Z') || u == Unit('_') || u == Unit(':') ||
             static_cast<uint32_t>(u) >= 0x80;
    };
    auto digit = [&](Unit u) { return in(u, '0', '9'); };
    auto hex = [&](Unit u) { return digit(u) || in(u, 'a', 'f') || in(u, 'A', 'F'); };
    size_t j = i + 1;
    size_t first;
    if (j < size_ && units_[j] == Unit('#')) {
      const bool x = j + 1 < size_ && units_[j + 1] == Unit('x');
      j += x ? 2 : 1;
      first = j;
      while (j < size_ && (x ? hex(units_[j]) : digit(units_[j]))) ++j;
    } else {
      first = j;
      if (j < size_ && letter(units_[j])) {
        ++j;
        while (j < size_ && (letter(units_[j]) || digit(units_[j]) || units_[j] == Unit('-') ||
                             units_[j] == Unit('.')))
          ++j;
      }
    }
    return j > first && j < size_ && units_[j] == Unit(';');
  }

  [[gnu::noinline]] bool convertedText(const TreeText &t, bool *doubleQuote) noexcept {
    const size_t n = t.units();
    const size_t perChar = isChar8Encoding(t.encoding) && isUtf8Encoding(Encoder::kEncoding)
                               ? 2
                               : Encoder::kMaxUnitsPerChar;
    if (n > SIZE_MAX / 8 || !reserve(n * perChar)) return false;
    Unit *out = units_ + size_;
    size_t written = 0;
    bool quote = false;
    withSource(t, n, [&](auto src) {
      while (!src.done()) {
        const uint32_t c = src.next();
        quote |= c == '"';
        written += Encoder::put(c, out + written);
      }
      return 0;
    });
    size_ += written;
    if (doubleQuote) *doubleQuote = quote;
    return true;
  }

  [[gnu::noinline]] bool grow(size_t n) noexcept {
    const size_t limit = SIZE_MAX / sizeof(Unit) / 2;
    if (n >= limit - size_) return false;
    const size_t wanted = size_ + n + 1;
    // Growing by half keeps the block nearer the text's size, so more texts
    // stay below the C allocator's mmap threshold and reuse heap pages that
    // earlier texts left, instead of faulting in fresh ones page by page.
    size_t grown = capacity_ < 4096 ? 4096 : capacity_ + capacity_ / 2;
    if (grown < wanted) grown = wanted;
    void *bigger = ::realloc(units_, grown * sizeof(Unit));
    if (!bigger) return false;
    units_ = static_cast<Unit *>(bigger);
    capacity_ = grown;
    return true;
  }

  // Units of the same encoding up to their terminator. Bytes are measured and
  // copied whole by the C library's vector loops: the lengths of a tree's
  // strings vary, so a loop of our own that stops at the terminator
  // mispredicts its end on most of them. Wide names and values are mostly
  // short: those are copied in one pass while looking for the end; a longer
  // text is measured and copied whole.
  bool copyUnits(const Unit *s, bool *doubleQuote) noexcept {
    if constexpr (sizeof(Unit) == 1) {
      const size_t n = strlen(reinterpret_cast<const char *>(s));
      if (!reserve(n)) return false;
      memcpy(units_ + size_, s, n);
      size_ += n;
      if (doubleQuote) *doubleQuote = memchr(s, '"', n) != nullptr;
      return true;
    } else {
      if (!reserve(kShort)) return false;
      Unit *out = units_ + size_;
      bool quote = false;
      for (size_t i = 0; i < kShort; ++i) {
        const Unit u = s[i];
        if (u == 0) {
          size_ += i;
          if (doubleQuote) *doubleQuote = quote;
          return true;
        }
        quote |= u == Unit('"');
        out[i] = u;
      }
      size_ += kShort;
      s += kShort;
      const size_t n = wcslen(s);
      if (doubleQuote) quote = quote || wmemchr(s, L'"', n);
      if (!reserve(n)) return false;
      memcpy(units_ + size_, s, n * sizeof(Unit));
      size_ += n;
      if (doubleQuote) *doubleQuote = quote;
      return true;
    }
  }

  Unit *units_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kx
