// The parser's working arrays (the stacks of open elements, text pieces and
// waiting start tags): a few items in the object itself, more in pages
// taken from the system rather than from the C heap. A large request to the heap makes the allocator first merge every
// small block freed before (a released tree leaves millions of them),
// work that the tree's own small blocks would otherwise never cause; these
// arrays stay out of the heap's way entirely. Growth doubles, so n pushes
// cost O(n); a failed growth is reported and leaves the contents as they
// were.
#pragma once

#include <string.h>
#include <sys/mman.h>

#include <type_traits>

namespace kx {

template <class T>
class WorkArray {
  static_assert(std::is_trivially_copyable_v<T>, "items are moved with memcpy");

 public:
  WorkArray() noexcept = default;
  WorkArray(const WorkArray &) = delete;
  WorkArray &operator=(const WorkArray &) = delete;
  ~WorkArray() {
    if (bytes_) ::munmap(items_, bytes_);
  }

  [[nodiscard]] bool push(const T &item) noexcept {
    if (size_ == capacity_ && !grow()) return false;
    items_[size_++] = item;
    return true;
  }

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

 private:
  bool grow() noexcept {
    const size_t bytes = bytes_ ? bytes_ * 2 : 16384;
    if (bytes / 2 < bytes_) return false;
    void *more;
    if (bytes_) {
      more = ::mremap(items_, bytes_, bytes, MREMAP_MAYMOVE);
    } else {
      more = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (more != MAP_FAILED && size_) memcpy(more, items_, size_ * sizeof(T));
    }
    if (more == MAP_FAILED) return false;
    items_ = static_cast<T *>(more);
    bytes_ = bytes;
    capacity_ = bytes / sizeof(T);
    return true;
  }

  // Small texts (most calls of the steps) need no system call at all.
  static constexpr size_t kInlineBytes = 512;
  alignas(T) unsigned char inline_[kInlineBytes];
  T *items_ = reinterpret_cast<T *>(inline_);
  size_t size_ = 0, capacity_ = kInlineBytes / sizeof(T), bytes_ = 0;  // bytes_: size of the mapping
};

}  // namespace kx
