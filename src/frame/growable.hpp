// A growable array of trivially copyable items on the C heap: the explicit
// stacks that keep every walk flat, and the working arrays of the parser.
// Growth doubles, so n pushes cost O(n); a failed growth is reported, never
// hidden, and leaves the contents as they were.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <type_traits>

namespace kx {

template <class T>
class Growable {
  static_assert(std::is_trivially_copyable_v<T>, "items are moved with memcpy");

 public:
  Growable() noexcept = default;
  Growable(const Growable &) = delete;
  Growable &operator=(const Growable &) = delete;
  ~Growable() { ::free(items_); }

  [[nodiscard]] bool reserve(size_t capacity) noexcept {
    if (capacity <= capacity_) return true;
    if (capacity > static_cast<size_t>(-1) / sizeof(T)) return false;
    void *bigger = ::realloc(items_, capacity * sizeof(T));
    if (!bigger) return false;
    items_ = static_cast<T *>(bigger);
    capacity_ = capacity;
    return true;
  }

  [[nodiscard]] bool push(const T &item) noexcept {
    if (size_ == capacity_ && !reserve(capacity_ ? capacity_ * 2 : 16)) return false;
    items_[size_++] = item;
    return true;
  }

  T pop() noexcept { return items_[--size_]; }
  T &back() noexcept { return items_[size_ - 1]; }
  T &operator[](size_t i) noexcept { return items_[i]; }
  const T &operator[](size_t i) const noexcept { return items_[i]; }
  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  void clear() noexcept { size_ = 0; }
  T *data() noexcept { return items_; }
  T *begin() noexcept { return items_; }
  T *end() noexcept { return items_ + size_; }

 private:
  T *items_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kx
