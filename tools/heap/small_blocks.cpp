// The tool's allocator for small blocks. A whole tree of the library's
// records is millions of blocks of 8 to 64 bytes (a node, a string record,
// a short name), and the C library's allocator puts a header beside each and
// rounds it up to its own size steps: a third of such a tree is bookkeeping.
// Here small blocks come in size classes (8 bytes, then steps of 16) from
// one reserved range of address space, with no header: a block's class is
// its slab's, found from its address. The range is committed in stretches
// whose pages are mapped at once (stretches.hpp), so filling a large tree
// takes a few hundred calls instead of tens of thousands of page faults.
// (Huge pages would take fewer still, but where the system must first
// compact memory for them a short command stalls for longer than they save.)
// Larger blocks, and aligned ones, are the C library's as before; free and
// realloc tell the two apart by the address.
//
// The tool reads on several threads at once, each allocating millions of
// blocks, so each thread takes and frees through blocks of its own (a slab
// being carved and a list of freed blocks per class) and takes the shared
// lock only to get a new slab, to pass on or fetch a batch of freed blocks,
// and when it ends (its blocks go back to the shared lists).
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
#include <type_traits>

#include "stretches.hpp"

extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);
}

namespace {

using kx::tool::heap::Stretches;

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

// A thread fetches freed blocks from the shared lists this many at a time
// (4 KB, at least 16), and passes its own on when it holds four times that.
constexpr std::uint32_t batchOf(std::size_t c) noexcept {
  const std::size_t blocks = 4096 / sizeOfClass(c);
  return static_cast<std::uint32_t>(blocks < 16 ? 16 : blocks);
}

constexpr std::size_t kSlab = std::size_t{1} << 16;      // one class per slab
constexpr std::size_t kReserved = std::size_t{1} << 36;  // address space only
constexpr std::size_t kSlabs = kReserved / kSlab;
// The table of slab classes stands at the start of the range, a byte a slab.
constexpr std::size_t kTableBytes =
    (kSlabs + Stretches::kBytes - 1) / Stretches::kBytes * Stretches::kBytes;

struct FreeBlock {
  FreeBlock *next;
};

// A list of freed blocks of one class that knows its last block, so that a
// whole list joins another in one step.
struct FreeList {
  FreeBlock *first = nullptr, *last = nullptr;
  std::uint32_t count = 0;

  void push(void *p) noexcept {
    auto *block = static_cast<FreeBlock *>(p);
    if (!first) last = block;
    block->next = first;
    first = block;
    ++count;
  }
  void *pop() noexcept {
    FreeBlock *block = first;
    first = block->next;
    --count;
    return block;
  }
  // Moves every block of this list to the front of `to`.
  void moveTo(FreeList &to) noexcept {
    if (!first) return;
    last->next = to.first;
    if (!to.first) to.last = last;
    to.first = first;
    to.count += count;
    *this = FreeList{};
  }
  // Moves up to `most` blocks from the front of this list to `to`, which is
  // empty.
  void moveSomeTo(FreeList &to, std::uint32_t most) noexcept {
    FreeBlock *end = first;
    std::uint32_t n = 1;
    for (; n < most && end->next; ++n) end = end->next;
    to.first = first;
    to.last = end;
    to.count = n;
    first = end->next;
    end->next = nullptr;
    count -= n;
    if (!first) last = nullptr;
  }
};

// The part of a slab of one class not yet handed out.
struct Carving {
  unsigned char *next = nullptr, *end = nullptr;

  void *cut(std::size_t size) noexcept {
    if (static_cast<std::size_t>(end - next) < size) return nullptr;
    void *block = next;
    next += size;
    return block;
  }
};

// What one thread holds. Zero-initialised in each thread's own storage, so
// it needs no constructor and costs no allocation.
struct ThreadBlocks {
  FreeList freed[kClasses];
  Carving carving[kClasses];
  // Whether the blocks are given back when the thread ends; a thread that
  // has ended (retired) takes and frees through the shared lists alone.
  bool registered, retired;
};

constinit thread_local ThreadBlocks tBlocks{};

class SmallBlocks {
 public:
  bool owns(const void *p) const noexcept {
    const auto *c = static_cast<const unsigned char *>(p);
    const unsigned char *base = base_.load(std::memory_order_relaxed);
    return base && c >= base && c < base + kReserved;
  }

  std::size_t classAt(const void *p) const noexcept {
    const unsigned char *base = base_.load(std::memory_order_relaxed);
    return base[static_cast<std::size_t>(static_cast<const unsigned char *>(p) - base) / kSlab];
  }
  std::size_t sizeOf(const void *p) const noexcept { return sizeOfClass(classAt(p)); }

  // nullptr when the range cannot serve it.
  void *take(std::size_t bytes) noexcept {
    const std::size_t c = classOf(bytes);
    ThreadBlocks &mine = tBlocks;
    if (mine.freed[c].first) return mine.freed[c].pop();
    if (void *block = mine.carving[c].cut(sizeOfClass(c))) return block;
    return refill(mine, c);
  }

  void give(void *p) noexcept {
    const std::size_t c = classAt(p);
    ThreadBlocks &mine = tBlocks;
    if (!mine.registered && !enlist(mine)) {
      Lock lock(*this);
      shared_[c].push(p);
      return;
    }
    mine.freed[c].push(p);
    if (mine.freed[c].count >= 4 * batchOf(c)) {
      Lock lock(*this);
      mine.freed[c].moveTo(shared_[c]);
    }
  }

  // Every block the thread holds goes back to the shared lists.
  void retire(ThreadBlocks &mine) noexcept {
    Lock lock(*this);
    for (std::size_t c = 0; c < kClasses; ++c) {
      mine.freed[c].moveTo(shared_[c]);
      while (void *block = mine.carving[c].cut(sizeOfClass(c))) shared_[c].push(block);
    }
    mine = ThreadBlocks{};
    mine.retired = true;
  }

  // Called before main, outside any allocation (registering for fork
  // allocates).
  void prepareForThreadsAndForks() noexcept {
    keyMade_ = ::pthread_key_create(&key_, [](void *mine) {
                 gHeap.retire(*static_cast<ThreadBlocks *>(mine));
               }) == 0;
    ::pthread_atfork([] { gHeap.acquire(); }, [] { gHeap.release(); },
                     [] {
                       gHeap.release();
                       gHeap.stretches_.forgetThread();
                     });
  }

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

  // Asks for the thread's blocks to be given back when it ends; false once
  // it has ended. Before the key exists (constructors that allocate) the
  // thread keeps its blocks all the same and asks again next time.
  bool enlist(ThreadBlocks &mine) noexcept {
    if (mine.retired) return false;
    if (keyMade_ && ::pthread_setspecific(key_, &mine) == 0) mine.registered = true;
    return true;
  }

  // The thread's own blocks of class c are used up: a batch of the shared
  // freed ones, or a new slab.
  void *refill(ThreadBlocks &mine, std::size_t c) noexcept {
    const bool own = mine.registered || enlist(mine);
    void *block = nullptr;
    {
      Lock lock(*this);
      if (!ready()) return nullptr;
      if (shared_[c].first) {
        if (!own) return shared_[c].pop();
        shared_[c].moveSomeTo(mine.freed[c], batchOf(c));
        block = mine.freed[c].pop();
      } else {
        Carving &carving = own ? mine.carving[c] : sharedCarving_[c];
        block = carving.cut(sizeOfClass(c));
        if (!block && newSlab(c, carving)) block = carving.cut(sizeOfClass(c));
        if (!block) return nullptr;
      }
    }
    stretches_.startIfDue();
    return block;
  }

  // The range reserved (nothing committed) on first use; false when the
  // system gave none, and then never asked again.
  bool ready() noexcept {
    if (base_.load(std::memory_order_relaxed)) return true;
    if (failed_) return false;
    void *range =
        ::mmap(nullptr, kReserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) {
      failed_ = true;
      return false;
    }
    stretches_.attach(static_cast<unsigned char *>(range), kReserved);
    // The table is touched a page here and there, so it is left to fault.
    if (!stretches_.commitTo(kTableBytes, false)) {
      ::munmap(range, kReserved);
      failed_ = true;
      return false;
    }
    used_ = kTableBytes;
    base_.store(static_cast<unsigned char *>(range), std::memory_order_relaxed);
    return true;
  }

  bool newSlab(std::size_t c, Carving &carving) noexcept {
    if (used_ + kSlab > kReserved || !stretches_.commitTo(used_ + kSlab, true)) return false;
    unsigned char *base = base_.load(std::memory_order_relaxed);
    base[used_ / kSlab] = static_cast<unsigned char>(c);
    carving.next = base + used_;
    carving.end = carving.next + kSlab;
    used_ += kSlab;
    return true;
  }

  std::atomic<bool> locked_{false};
  std::atomic<unsigned char *> base_{nullptr};
  bool failed_ = false, keyMade_ = false;
  pthread_key_t key_{};
  std::size_t used_ = 0;
  FreeList shared_[kClasses] = {};
  // For threads that have ended and still allocate (their last destructors).
  Carving sharedCarving_[kClasses] = {};
  Stretches stretches_;

  static SmallBlocks gHeap;
  friend SmallBlocks &heap() noexcept;
};

// Constant-initialised, so it is ready before any constructor runs, and
// never destroyed, so it serves to the very end of the process.
constinit SmallBlocks SmallBlocks::gHeap;
static_assert(std::is_trivially_destructible_v<SmallBlocks>);

SmallBlocks &heap() noexcept { return SmallBlocks::gHeap; }

[[gnu::constructor]] void prepareHeap() { heap().prepareForThreadsAndForks(); }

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
    if (void *p = heap().take(bytes)) return p;
  }
  return __libc_malloc(bytes);
}

void *calloc(std::size_t count, std::size_t size) {
  std::size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) return __libc_calloc(count, size);
  if (bytes <= kLargestSmall) {
    if (void *p = heap().take(bytes)) return std::memset(p, 0, bytes);
  }
  return __libc_calloc(count, size);
}

void free(void *p) {
  if (!p) return;
  if (heap().owns(p)) return heap().give(p);
  __libc_free(p);
}

void *realloc(void *p, std::size_t bytes) {
  if (!p) return malloc(bytes);
  if (!heap().owns(p)) return __libc_realloc(p, bytes);
  if (bytes == 0) {
    free(p);
    return nullptr;
  }
  const std::size_t old = heap().sizeOf(p);
  if (classOf(bytes) == classOf(old)) return p;
  void *q = malloc(bytes);
  if (!q) return nullptr;
  std::memcpy(q, p, old < bytes ? old : bytes);
  free(p);
  return q;
}

std::size_t malloc_usable_size(void *p) {
  if (!p) return 0;
  return heap().owns(p) ? heap().sizeOf(p) : libraryUsableSize(p);
}

}  // extern "C"
