// A set of positions in a text, one bit each, made on first use. Emptying it
// costs only the words that were written since it was last empty, so a set
// that is filled and emptied again and again costs what was put in it.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "base/memory.hpp"

namespace kx {

class PositionSet {
 public:
  // Room for positions [0, count); false when memory ran out (the set then
  // stays unusable and every position reads as absent).
  bool make(size_t count) noexcept {
    const size_t words = count / 64 + 1;
    bits_.reset(zalloc<uint64_t>(words));
    if (!bits_) return false;
    low_ = words;
    high_ = 0;
    return true;
  }
  bool ready() const noexcept { return bits_ != nullptr; }

  bool has(size_t i) const noexcept { return (bits_.get()[i / 64] >> (i % 64)) & 1; }
  void add(size_t i) noexcept {
    const size_t w = i / 64;
    bits_.get()[w] |= uint64_t{1} << (i % 64);
    if (w < low_) low_ = w;
    if (w >= high_) high_ = w + 1;
  }
  void clear() noexcept {
    if (low_ < high_) memset(bits_.get() + low_, 0, (high_ - low_) * sizeof(uint64_t));
    low_ = SIZE_MAX;
    high_ = 0;
  }

 private:
  Owned<uint64_t> bits_;
  size_t low_ = SIZE_MAX, high_ = 0;  // the words written since the last clear
};

}  // namespace kx
