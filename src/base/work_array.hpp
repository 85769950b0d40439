// The parser's working arrays (the stacks of open elements, text pieces and
// waiting start tags): a few items in the object itself, more in pages
// taken from the system rather than from the C heap. A large request to the
// heap makes the allocator first merge every small block freed before (a
// released tree leaves millions of them), work that the tree's own small
// blocks would otherwise never cause; these arrays stay out of the heap's
// way entirely. Growth doubles, so n pushes cost O(n); a failed growth is
// reported and leaves the contents as they were.
#pragma once

#include <string.h>
#include <sys/mman.h>

#include "base/array_items.hpp"
#include "base/page_advice.hpp"

namespace kx {

template <class T>
class WorkArray : public ArrayItems<T> {
 public:
  WorkArray() noexcept {
    this->items_ = reinterpret_cast<T *>(inline_);
    this->capacity_ = kInlineBytes / sizeof(T);
  }
  ~WorkArray() {
    if (bytes_) ::munmap(this->items_, bytes_);
  }

  [[nodiscard]] bool push(const T &item) noexcept {
    if (this->size_ == this->capacity_ && !grow()) return false;
    this->items_[this->size_++] = item;
    return true;
  }

 private:
  bool grow() noexcept {
    const size_t bytes = bytes_ ? bytes_ * 2 : 16384;
    if (bytes / 2 < bytes_) return false;
    void *more;
    if (bytes_) {
      more = ::mremap(this->items_, bytes_, bytes, MREMAP_MAYMOVE);
    } else {
      more = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (more != MAP_FAILED && this->size_) memcpy(more, this->items_, this->size_ * sizeof(T));
    }
    if (more == MAP_FAILED) return false;
    adviseGrowth(more, bytes_, bytes);
    this->items_ = static_cast<T *>(more);
    bytes_ = bytes;
    this->capacity_ = bytes / sizeof(T);
    return true;
  }

  // Small texts (most calls of the steps) need no system call at all.
  static constexpr size_t kInlineBytes = 512;
  alignas(T) unsigned char inline_[kInlineBytes];
  size_t bytes_ = 0;  // size of the mapping
};

// One block of working memory for a copy of a whole text, kept out of the
// heap for the same reason. A small one lives in the object itself: a
// request of a kilobyte or more makes the heap merge first too, and a
// mapping costs some microseconds, both more than the parse of a small
// document.
class WorkBlock {
 public:
  WorkBlock() noexcept = default;
  WorkBlock(const WorkBlock &) = delete;
  WorkBlock &operator=(const WorkBlock &) = delete;
  ~WorkBlock() { release(); }

  // Room for bytes, replacing what was held; NULL when memory ran out.
  void *make(size_t bytes) noexcept {
    release();
    if (bytes <= sizeof inline_) return block_ = inline_;
    void *more = mapForFilling(bytes);
    if (more == MAP_FAILED) return nullptr;
    mapped_ = bytes;
    return block_ = more;
  }
  void *get() const noexcept { return block_; }

 private:
  void release() noexcept {
    if (mapped_) ::munmap(block_, mapped_);
    block_ = nullptr;
    mapped_ = 0;
  }

  void *block_ = nullptr;
  size_t mapped_ = 0;  // size of the mapping, 0 when none is held
  alignas(16) unsigned char inline_[4096];
};

}  // namespace kx
