// The tool's allocator for small blocks. A whole tree of the library's
// records is millions of blocks of 16 to 64 bytes (a node, a string record,
// a short name), and the C library's allocator puts a header beside each and
// rounds it up to its own size steps: a third of such a tree is bookkeeping.
// Here small blocks come in size classes (8 bytes, then steps of 16) from one reserved range
// of address space, with no header: a block's class is its slab's, found from
// its address. Each stretch of the range is mapped in one call as it is
// committed, so filling a large tree takes a few hundred calls instead of
// tens of thousands of page faults. (Huge pages would take fewer still, but
// where the system must first compact memory for them a short command
// stalls for longer than they save.) Larger blocks,
// and aligned ones, are the C library's as before; free and realloc tell the
// two apart by the address.
//
// This file replaces malloc, calloc, realloc, free and malloc_usable_size for
// the whole process (the C library allows that), so the library loaded with
// dlopen allocates its trees here too. A request the range cannot serve
// (exhausted, or the system refused to commit more of it) goes to the C
// library, so running short behaves as it would without this file.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);
}

namespace {

// Blocks of more than 8 bytes come in steps of 16 and are aligned as malloc's
// are; a block of 8 bytes or less holds no object that needs more than 8, so
// it has a class of its own (class 0), which halves short names and values.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kTiny = 8;
constexpr std::size_t kLargestSmall = 256;
constexpr std::size_t kClasses = kLargestSmall / kGranule + 1;

constexpr std::size_t classOf(std::size_t bytes) noexcept {
  return bytes <= kTiny ? 0 : (bytes + kGranule - 1) / kGranule;
}
constexpr std::size_t sizeOfClass(std::size_t c) noexcept { return c ? c * kGranule : kTiny; }
constexpr std::size_t kSlab = std::size_t{1} << 16;  // one class per slab
constexpr std::size_t kCommitStep = std::size_t{2} << 20;
constexpr std::size_t kReserved = std::size_t{1} << 36;  // address space only
constexpr std::size_t kSlabs = kReserved / kSlab;
// The table of slab classes stands at the start of the range, a byte a slab.
constexpr std::size_t kTableBytes = (kSlabs + kCommitStep - 1) / kCommitStep * kCommitStep;

struct FreeBlock {
  FreeBlock *next;
};

class SmallBlocks {
 public:
  bool owns(const void *p) const noexcept {
    const auto *c = static_cast<const unsigned char *>(p);
    return base_ && c >= base_ && c < base_ + kReserved;
  }

  std::size_t sizeOf(const void *p) const noexcept {
    const auto slab =
        static_cast<std::size_t>(static_cast<const unsigned char *>(p) - base_) / kSlab;
    return sizeOfClass(table()[slab]);
  }

  // nullptr when the range cannot serve it.
  void *take(std::size_t bytes) noexcept {
    const std::size_t c = classOf(bytes);
    Lock lock(*this);
    if (!ready()) return nullptr;
    if (FreeBlock *block = free_[c]) {
      free_[c] = block->next;
      return block;
    }
    const std::size_t size = sizeOfClass(c);
    if (next_[c] == nullptr || next_[c] + size > end_[c]) {
      if (!newSlab(c)) return nullptr;
    }
    void *block = next_[c];
    next_[c] += size;
    return block;
  }

  void give(void *p) noexcept {
    const std::size_t c = classOf(sizeOf(p));
    Lock lock(*this);
    auto *block = static_cast<FreeBlock *>(p);
    block->next = free_[c];
    free_[c] = block;
  }

  // A fork keeps the lock free in the child, whichever thread held it.
  void lockForFork() noexcept { acquire(); }
  void unlockAfterFork() noexcept { release(); }

 private:
  class Lock {
   public:
    explicit Lock(SmallBlocks &heap) noexcept : heap_(heap) { heap_.acquire(); }
    ~Lock() { heap_.release(); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

   private:
    SmallBlocks &heap_;
  };

  void acquire() noexcept {
    for (unsigned spins = 0; locked_.exchange(true, std::memory_order_acquire);) {
      if (++spins % 64 == 0) sched_yield();
    }
  }
  void release() noexcept { locked_.store(false, std::memory_order_release); }

  unsigned char *table() const noexcept { return base_; }

  // The range reserved (nothing committed) on first use; false when the
  // system gave none, and then never asked again.
  bool ready() noexcept {
    if (base_) return true;
    if (failed_) return false;
    void *range =
        ::mmap(nullptr, kReserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) {
      failed_ = true;
      return false;
    }
    base_ = static_cast<unsigned char *>(range);
    committed_ = 0;
    if (!commit(kTableBytes, false)) {
      ::munmap(range, kReserved);
      base_ = nullptr;
      failed_ = true;
      return false;
    }
    used_ = kTableBytes;
    return true;
  }

  // Makes the range usable up to at least `upTo` bytes from its start, the
  // blocks' stretches mapped at once (only a hint: where the system cannot,
  // their pages fault in one by one); the table is touched a page here and
  // there, so it is left to fault.
  bool commit(std::size_t upTo, bool populate = true) noexcept {
    while (committed_ < upTo) {
      unsigned char *step = base_ + committed_;
      if (::mprotect(step, kCommitStep, PROT_READ | PROT_WRITE) != 0) return false;
#if defined(MADV_POPULATE_WRITE)
      if (populate) ::madvise(step, kCommitStep, MADV_POPULATE_WRITE);
#else
      (void)populate;
#endif
      committed_ += kCommitStep;
    }
    return true;
  }

  bool newSlab(std::size_t c) noexcept {
    if (used_ + kSlab > kReserved || !commit(used_ + kSlab)) return false;
    table()[used_ / kSlab] = static_cast<unsigned char>(c);
    next_[c] = base_ + used_;
    end_[c] = next_[c] + kSlab;
    used_ += kSlab;
    return true;
  }

  std::atomic<bool> locked_{false};
  unsigned char *base_ = nullptr;
  bool failed_ = false;
  std::size_t committed_ = 0, used_ = 0;
  FreeBlock *free_[kClasses] = {};
  unsigned char *next_[kClasses] = {}, *end_[kClasses] = {};
};

// Constant-initialised, so it is ready before any constructor runs.
constinit SmallBlocks gHeap;

// Registered before main, outside any allocation (registering allocates).
[[gnu::constructor]] void keepLockAcrossFork() {
  pthread_atfork([] { gHeap.lockForFork(); }, [] { gHeap.unlockAfterFork(); },
                 [] { gHeap.unlockAfterFork(); });
}

using UsableSize = std::size_t (*)(void *);

// The C library's own answer for its blocks, looked up when first needed.
std::size_t libraryUsableSize(void *p) noexcept {
  static std::atomic<UsableSize> found{nullptr};
  UsableSize f = found.load(std::memory_order_acquire);
  if (!f) {
    f = reinterpret_cast<UsableSize>(::dlsym(RTLD_NEXT, "malloc_usable_size"));
    if (!f) return 0;
    found.store(f, std::memory_order_release);
  }
  return f(p);
}

}  // namespace

extern "C" {

void *malloc(std::size_t bytes) {
  if (bytes <= kLargestSmall) {
    if (void *p = gHeap.take(bytes)) return p;
  }
  return __libc_malloc(bytes);
}

void *calloc(std::size_t count, std::size_t size) {
  std::size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) return __libc_calloc(count, size);
  if (bytes <= kLargestSmall) {
    if (void *p = gHeap.take(bytes)) return std::memset(p, 0, bytes);
  }
  return __libc_calloc(count, size);
}

void free(void *p) {
  if (!p) return;
  if (gHeap.owns(p)) return gHeap.give(p);
  __libc_free(p);
}

void *realloc(void *p, std::size_t bytes) {
  if (!p) return malloc(bytes);
  if (!gHeap.owns(p)) return __libc_realloc(p, bytes);
  if (bytes == 0) {
    free(p);
    return nullptr;
  }
  const std::size_t old = gHeap.sizeOf(p);
  if (classOf(bytes) == classOf(old)) return p;
  void *q = malloc(bytes);
  if (!q) return nullptr;
  std::memcpy(q, p, old < bytes ? old : bytes);
  free(p);
  return q;
}

std::size_t malloc_usable_size(void *p) {
  if (!p) return 0;
  return gHeap.owns(p) ? gHeap.sizeOf(p) : libraryUsableSize(p);
}

}  // extern "C"
