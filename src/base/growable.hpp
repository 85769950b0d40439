// A growable array of trivially copyable items on the C heap: the explicit
// stacks that keep every walk flat. Growth doubles, so n pushes cost O(n);
// a failed growth is reported, never hidden, and leaves the contents as
// they were.
#pragma once

#include <stdlib.h>

#include "base/array_items.hpp"

namespace kx {

template <class T>
class Growable : public ArrayItems<T> {
 public:
  Growable() noexcept = default;
  ~Growable() { ::free(this->items_); }

  [[nodiscard]] bool reserve(size_t capacity) noexcept {
    if (capacity <= this->capacity_) return true;
    if (capacity > static_cast<size_t>(-1) / sizeof(T)) return false;
    void *bigger = ::realloc(this->items_, capacity * sizeof(T));
    if (!bigger) return false;
    this->items_ = static_cast<T *>(bigger);
    this->capacity_ = capacity;
    return true;
  }

  [[nodiscard]] bool push(const T &item) noexcept {
    if (this->size_ == this->capacity_ && !reserve(this->capacity_ ? this->capacity_ * 2 : 16))
      return false;
    this->items_[this->size_++] = item;
    return true;
  }
};

}  // namespace kx
