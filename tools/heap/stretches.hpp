// The heap's reserved range made usable stretch by stretch. Committing a
// stretch maps all its pages at once, and the kernel zeroes each of them on
// the committing thread: for a large tree that is a quarter of the command's
// time. So once the heap has grown past a few stretches (a short command
// never gets that far and never starts a thread), a thread of this file's
// own prepares the stretch after the last one committed, and the allocator
// finds it ready. The allocator never waits for it: a stretch not yet
// prepared it commits itself, as before, and both doing the same stretch at
// once is harmless (making pages writable and mapping them changes no byte).
// At most one stretch lies prepared and unused. The thread takes no lock of
// the heap, allocates nothing and blocks every signal, so it needs no care at
// exit; a forked child has no such thread and commits for itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kx::tool::heap {

class Stretches {
 public:
  static constexpr std::size_t kBytes = std::size_t{2} << 20;

  // The range to commit, reserved and inaccessible; called once, before any
  // other call.
  void attach(unsigned char *base, std::size_t reserved) noexcept;

  // Makes the range usable up to at least `upTo` bytes from its start,
  // mapping the stretches' pages at once when `populate` (a hint: where the
  // system cannot, they fault in one by one). False when the system refuses
  // to make more of it usable. The caller holds the heap's lock.
  bool commitTo(std::size_t upTo, bool populate) noexcept;

  // Starts the preparing thread if the heap has just grown enough for it.
  // The caller holds no lock: starting a thread allocates.
  void startIfDue() noexcept;

  // In a forked child: the thread is the parent's alone.
  void forgetThread() noexcept;

 private:
  enum State : int { kIdle, kDue, kStarting, kRunning, kOff };

  static void *run(void *self) noexcept;
  bool makeWritable(std::uint32_t stretch) const noexcept;
  void populate(std::uint32_t stretch) const noexcept;
  void wake() noexcept;

  unsigned char *base_ = nullptr;
  std::uint32_t total_ = 0;  // stretches in the range
  // Stretches [0, committed_) are the allocator's; those from committed_ up
  // to writable_ the thread has made writable (and maps, or has mapped);
  // it goes on up to wanted_.
  std::atomic<std::uint32_t> committed_{0}, writable_{0}, wanted_{0};
  std::atomic<int> state_{kIdle}, sleeping_{0};
};

}  // namespace kx::tool::heap
