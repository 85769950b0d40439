// The writer's one growing output buffer, in one output form. Pieces are
// appended at the end; tree strings are decoded by their own tag and encoded
// in the output form on the way in. Growth doubles, so writing n units costs
// O(n) whatever the shape of the tree.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "engine/tree_text.hpp"
#include "xmlstring/codec.hpp"

namespace kx {

// The three output forms: unit type, tag, and how one character is written.
struct Char8Form {
  using Unit = unsigned char;
  static constexpr uint32_t kTag = XML_ENC_CHAR8;
  static constexpr size_t kMaxUnitsPerChar = 1;
  static size_t put(uint32_t c, Unit *out) noexcept { return *out = narrowTo8(c), 1; }
};
struct Utf8Form {
  using Unit = unsigned char;
  static constexpr uint32_t kTag = XML_ENC_UTF8;
  static constexpr size_t kMaxUnitsPerChar = 6;
  static size_t put(uint32_t c, Unit *out) noexcept { return encodeUtf8(c, out); }
};
struct WideForm {
  using Unit = wchar_t;
  static constexpr uint32_t kTag = XML_ENC_WCHAR;
  static constexpr size_t kMaxUnitsPerChar = 1;
  static size_t put(uint32_t c, Unit *out) noexcept { return *out = static_cast<wchar_t>(c), 1; }
};

template <class Form>
class OutputText {
 public:
  using Unit = typename Form::Unit;

  OutputText() noexcept = default;
  OutputText(const OutputText &) = delete;
  OutputText &operator=(const OutputText &) = delete;
  ~OutputText() { ::free(units_); }

  size_t size() const noexcept { return size_; }
  Unit *data() noexcept { return units_; }

  // Room for n more units and a terminator.
  [[nodiscard]] bool reserve(size_t n) noexcept {
    if (capacity_ - size_ > n) return true;
    const size_t limit = SIZE_MAX / sizeof(Unit) / 2;
    if (n >= limit - size_) return false;
    const size_t wanted = size_ + n + 1;
    size_t grown = capacity_ < 4096 ? 4096 : capacity_ * 2;
    if (grown < wanted) grown = wanted;
    void *bigger = ::realloc(units_, grown * sizeof(Unit));
    if (!bigger) return false;
    units_ = static_cast<Unit *>(bigger);
    capacity_ = grown;
    return true;
  }

  // Markup: ASCII pieces, the same characters in every form.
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
    for (size_t i = 0; i < n; ++i) units_[size_ + i] = static_cast<Unit>(c);
    size_ += n;
    return true;
  }

  // A tree string, read by its own tag and written in this form.
  [[nodiscard]] bool text(const TreeText &t) noexcept {
    const size_t n = t.units();
    if (n == 0) return true;
    if (t.tag == Form::kTag) {
      if (!reserve(n)) return false;
      memcpy(units_ + size_, t.data, n * sizeof(Unit));
      size_ += n;
      return true;
    }
    const size_t perChar = t.tag == XML_ENC_CHAR8 && Form::kTag == XML_ENC_UTF8 ? 2 : Form::kMaxUnitsPerChar;
    if (n > SIZE_MAX / 8 || !reserve(n * perChar)) return false;
    Unit *out = units_ + size_;
    size_t written = 0;
    withSource(t, n, [&](auto src) {
      while (!src.done()) written += Form::put(src.next(), out + written);
      return 0;
    });
    size_ += written;
    return true;
  }

  // Inside a comment no two dashes may stand together: every dash that
  // follows a dash in units [from, size) gets a space before it.
  [[nodiscard]] bool separateDashes(size_t from) noexcept {
    size_t extra = 0;
    for (size_t i = from + 1; i < size_; ++i) extra += units_[i] == Unit('-') && units_[i - 1] == Unit('-');
    if (extra == 0) return true;
    if (!reserve(extra)) return false;
    size_t read = size_, write = size_ + extra;
    while (read > from) {
      const Unit u = units_[--read];
      units_[--write] = u;
      if (u == Unit('-') && read > from && units_[read - 1] == Unit('-')) units_[--write] = Unit(' ');
    }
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
  Unit *units_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kx
