// What the library's growable arrays share: their items and the reading
// side. Each array decides where its items live and how they grow
// (Growable on the C heap, the parser's WorkArray in mapped pages).
#pragma once

#include <stddef.h>

#include <type_traits>

namespace kx {

template <class T>
class ArrayItems {
  static_assert(std::is_trivially_copyable_v<T>, "items are moved with memcpy");

 public:
  ArrayItems(const ArrayItems &) = delete;
  ArrayItems &operator=(const ArrayItems &) = delete;

  T pop() noexcept { return items_[--size_]; }
  void truncate(size_t size) noexcept { size_ = size; }
  T &back() noexcept { return items_[size_ - 1]; }
  T &operator[](size_t i) noexcept { return items_[i]; }
  const T &operator[](size_t i) const noexcept { return items_[i]; }
  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  void clear() noexcept { size_ = 0; }
  T *data() noexcept { return items_; }
  T *begin() noexcept { return items_; }
  T *end() noexcept { return items_ + size_; }

 protected:
  ArrayItems() noexcept = default;
  ~ArrayItems() = default;

  T *items_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kx
