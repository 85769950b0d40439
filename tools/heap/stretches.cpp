#include "stretches.hpp"

#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace kx::tool::heap {

namespace {

// The thread starts once this many stretches (the first holds the slab table)
// are committed: 8 MB of blocks.
constexpr std::uint32_t kStartAfter = 5;
constexpr std::size_t kThreadStack = std::size_t{256} << 10;  // address space; it uses little

long futex(std::atomic<std::uint32_t> &word, int op, std::uint32_t value) noexcept {
  static_assert(sizeof(word) == sizeof(std::uint32_t));
  return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&word), op, value, nullptr, nullptr,
                   0);
}

}  // namespace

void Stretches::attach(unsigned char *base, std::size_t reserved) noexcept {
  base_ = base;
  total_ = static_cast<std::uint32_t>(reserved / kBytes);
}

bool Stretches::makeWritable(std::uint32_t stretch) const noexcept {
  return ::mprotect(base_ + std::size_t{stretch} * kBytes, kBytes, PROT_READ | PROT_WRITE) == 0;
}

void Stretches::populate(std::uint32_t stretch) const noexcept {
#if defined(MADV_POPULATE_WRITE)
  ::madvise(base_ + std::size_t{stretch} * kBytes, kBytes, MADV_POPULATE_WRITE);
#else
  (void)stretch;
#endif
}

bool Stretches::commitTo(std::size_t upTo, bool populate) noexcept {
  std::uint32_t next = committed_.load(std::memory_order_relaxed);
  const std::uint32_t before = next;
  for (; std::size_t{next} * kBytes < upTo; ++next) {
    // A stretch the thread has made writable is the thread's to map, even
    // while it is still at it: a page it has not reached yet faults in when
    // first written, behind it, not all of them again here.
    if (writable_.load(std::memory_order_acquire) <= next) {
      if (!makeWritable(next)) break;
      if (populate) this->populate(next);
    }
    committed_.store(next + 1, std::memory_order_release);
  }
  if (next == before) return std::size_t{next} * kBytes >= upTo;
  if (next >= kStartAfter) {
    int idle = kIdle;
    state_.compare_exchange_strong(idle, kDue, std::memory_order_relaxed);
  }
  wanted_.store(std::min(next + 1, total_), std::memory_order_seq_cst);
  if (sleeping_.load(std::memory_order_seq_cst)) wake();
  return std::size_t{next} * kBytes >= upTo;
}

void Stretches::wake() noexcept { futex(wanted_, FUTEX_WAKE_PRIVATE, 1); }

void Stretches::startIfDue() noexcept {
  int due = kDue;
  if (state_.load(std::memory_order_relaxed) != kDue ||
      !state_.compare_exchange_strong(due, kStarting, std::memory_order_relaxed))
    return;
  // The thread inherits a mask of every signal, so that none is delivered
  // to it instead of to the threads that handle them.
  sigset_t all, old;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  pthread_attr_t attributes;
  bool started = ::pthread_attr_init(&attributes) == 0;
  if (started) {
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    ::pthread_attr_setstacksize(&attributes, kThreadStack);
    pthread_t thread;
    started = ::pthread_create(&thread, &attributes, &Stretches::run, this) == 0;
    ::pthread_attr_destroy(&attributes);
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  state_.store(started ? kRunning : kOff, std::memory_order_relaxed);
}

void Stretches::forgetThread() noexcept {
  state_.store(kOff, std::memory_order_relaxed);
  sleeping_.store(0, std::memory_order_relaxed);
}

void *Stretches::run(void *self) noexcept {
  auto &s = *static_cast<Stretches *>(self);
  for (;;) {
    const std::uint32_t wanted = s.wanted_.load(std::memory_order_seq_cst);
    const std::uint32_t next = std::max(s.writable_.load(std::memory_order_relaxed),
                                        s.committed_.load(std::memory_order_acquire));
    if (next < wanted) {
      // A stretch the system refuses stays for the allocator to find so.
      if (!s.makeWritable(next)) break;
      s.writable_.store(next + 1, std::memory_order_release);
      s.populate(next);
      continue;
    }
    // Asleep until the allocator asks for more; it looks at sleeping_ after
    // raising wanted_, and the wait returns at once if wanted_ moved.
    s.sleeping_.store(1, std::memory_order_seq_cst);
    if (s.wanted_.load(std::memory_order_seq_cst) == wanted)
      futex(s.wanted_, FUTEX_WAIT_PRIVATE, wanted);
    s.sleeping_.store(0, std::memory_order_relaxed);
  }
  s.state_.store(kOff, std::memory_order_relaxed);
  return nullptr;
}

}  // namespace kx::tool::heap
