// The program's own allocator entry points: they forward to the C library's
// and, while a call is armed, count, fail on request and remember blocks.
// No allocation happens in here, so the table is a fixed open-addressing
// set of addresses.
#include <errno.h>
#include <malloc.h>
#include <stdint.h>
#include <string.h>

#include <gtest/gtest.h>

#include "injection.hpp"

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace {

constexpr size_t kSlots = size_t(1) << 20;
void *gBlocks[kSlots];
void *const kTombstone = reinterpret_cast<void *>(uintptr_t(1));
size_t gLive = 0;
bool gArmed = false;
size_t gAttempts = 0;
size_t gFailAt = 0;
size_t gPoints = 0;

size_t slotOf(void *p) { return (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15u >> 44; }

void remember(void *p) {
  for (size_t i = slotOf(p);; i = (i + 1) & (kSlots - 1))
    if (!gBlocks[i] || gBlocks[i] == kTombstone) {
      gBlocks[i] = p, ++gLive;
      return;
    }
}

void forget(void *p) {
  if (!gLive || !p) return;
  for (size_t i = slotOf(p); gBlocks[i]; i = (i + 1) & (kSlots - 1))
    if (gBlocks[i] == p) {
      gBlocks[i] = kTombstone, --gLive;
      return;
    }
}

// One allocation attempt of the armed call: true when it must fail.
bool injectFailure() {
  if (!gArmed) return false;
  return ++gAttempts == gFailAt;
}

}  // namespace

extern "C" {

void *malloc(size_t size) {
  if (injectFailure()) return errno = ENOMEM, nullptr;
  void *p = __libc_malloc(size);
  if (p && gArmed) remember(p);
  return p;
}

void *calloc(size_t count, size_t size) {
  if (injectFailure()) return errno = ENOMEM, nullptr;
  void *p = __libc_calloc(count, size);
  if (p && gArmed) remember(p);
  return p;
}

void *realloc(void *old, size_t size) {
  // Shrinking a block obtains no memory, so it is no allocation point; a
  // caller may well keep the larger block when it fails.
  const bool shrinks = old && size <= malloc_usable_size(old);
  if (!shrinks && injectFailure()) return errno = ENOMEM, nullptr;
  void *p = __libc_realloc(old, size);
  if (p || !size) forget(old);
  if (p && gArmed) remember(p);
  return p;
}

void free(void *p) {
  forget(p);
  __libc_free(p);
}

}  // extern "C"

namespace kxtest::alloc {

size_t armed(size_t failAt, const std::function<void()> &body) {
  gAttempts = 0;
  gFailAt = failAt;
  gArmed = true;
  body();
  gArmed = false;
  return gAttempts;
}

size_t live() { return gLive; }

void forgetAll() {
  memset(gBlocks, 0, sizeof gBlocks);
  gLive = 0;
}

size_t exhaust(const std::function<size_t(size_t)> &scenario) {
  for (size_t n = 1;; ++n) {
    forgetAll();
    const size_t attempts = scenario(n);
    EXPECT_EQ(live(), 0u) << "blocks left allocated with allocation " << n << " failing";
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "first failure with allocation " << n << " of " << attempts << " failing";
      forgetAll();
      return n;
    }
    if (attempts < n) {
      gPoints += attempts;
      return attempts;
    }
  }
}

size_t pointsExercised() { return gPoints; }

}  // namespace kxtest::alloc
