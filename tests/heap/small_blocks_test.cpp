// The small-block allocator under the calls a process makes of malloc: every
// size class, reuse, calloc's zeroes, realloc across the small/large line,
// the C library's blocks passing through free, threads (their own blocks,
// blocks freed by another thread, threads that end), the thread that
// prepares stretches ahead, and fork.
#include <dirent.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Opaque to the optimiser, so that every call below reaches the allocator.
void *kept(void *p) {
  asm volatile("" : : "r"(p) : "memory");
  return p;
}
void *allocate(std::size_t n) { return kept(std::malloc(n)); }

std::uint8_t patternOf(const void *block, std::size_t i) {
  return static_cast<std::uint8_t>(reinterpret_cast<std::uintptr_t>(block) / 16 + i);
}
void fill(void *block, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) static_cast<std::uint8_t *>(block)[i] = patternOf(block, i);
}
bool intact(const void *block, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (static_cast<const std::uint8_t *>(block)[i] != patternOf(block, i)) return false;
  return true;
}

// Resident memory of this process, in bytes.
std::size_t resident() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, residentPages = 0;
  statm >> pages >> residentPages;
  return residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Threads of this process.
int threadCount() {
  int count = 0;
  if (DIR *tasks = opendir("/proc/self/task")) {
    while (const dirent *entry = readdir(tasks)) count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

bool eventually(const std::function<bool()> &done) {
  for (int i = 0; i < 200 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

constexpr std::size_t kMB = std::size_t{1} << 20;

// Allocates about `bytes` in blocks of `size`, each filled.
std::vector<void *> fillWith(std::size_t bytes, std::size_t size) {
  std::vector<void *> blocks;
  blocks.reserve(bytes / size);
  for (std::size_t i = 0; i < bytes / size; ++i) {
    blocks.push_back(allocate(size));
    fill(blocks.back(), size);
  }
  return blocks;
}
bool allIntact(const std::vector<void *> &blocks, std::size_t size) {
  return std::all_of(blocks.begin(), blocks.end(), [&](void *p) { return intact(p, size); });
}
void freeAll(std::vector<void *> &blocks) {
  for (void *p : blocks) std::free(p);
  blocks.clear();
}

TEST(SmallBlocks, EverySizeIsAlignedRoundedToItsClassAndApart) {
  std::vector<std::pair<void *, std::size_t>> blocks;
  for (int round = 0; round < 50; ++round) {
    for (std::size_t n = 0; n <= 300; ++n) {
      void *p = allocate(n);
      ASSERT_NE(p, nullptr);
      // Eight bytes hold no object that needs more than 8; anything larger
      // may hold one that needs 16.
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (n <= 8 ? 8 : 16), 0u) << n;
      const std::size_t usable = malloc_usable_size(p);
      EXPECT_GE(usable, n);
      // Small blocks waste less than one step of 16 bytes: no header; the
      // shortest take 8 bytes, not 16.
      if (n <= 8) {
        EXPECT_EQ(usable, 8u) << n;
      } else if (n <= 256) {
        EXPECT_LT(usable, n + 16) << n;
      }
      fill(p, n);
      blocks.emplace_back(p, n);
    }
  }
  for (auto &[p, n] : blocks) EXPECT_TRUE(intact(p, n)) << n;
  for (auto &[p, n] : blocks) std::free(p);
}

TEST(SmallBlocks, EightByteBlocksLieSideBySide) {
  // Fresh 8-byte blocks come one after another, half of them on an address
  // that no 16-byte block has.
  std::vector<void *> tiny;
  std::size_t offEdge = 0;
  for (int i = 0; i < 10000; ++i) {
    tiny.push_back(allocate(1 + i % 8));
    offEdge += reinterpret_cast<std::uintptr_t>(tiny.back()) % 16 == 8;
  }
  EXPECT_GT(offEdge, 4000u);
  std::sort(tiny.begin(), tiny.end());
  for (std::size_t i = 1; i < tiny.size(); ++i)
    ASSERT_GE(static_cast<char *>(tiny[i]) - static_cast<char *>(tiny[i - 1]), 8);
  for (void *p : tiny) std::free(p);
}

TEST(SmallBlocks, ReallocStaysWithinAClassAndMovesAcrossOne) {
  struct Case {
    std::size_t from, to;
    bool stays;
  };
  const Case cases[] = {{1, 8, true},    {8, 1, true},    {8, 9, false},    {9, 8, false},
                        {16, 4, false},  {17, 32, true},  {32, 17, true},   {32, 33, false},
                        {200, 7, false}, {7, 200, false}, {256, 300, false}};
  for (const Case &c : cases) {
    auto *p = static_cast<std::uint8_t *>(allocate(c.from));
    for (std::size_t i = 0; i < c.from; ++i) p[i] = static_cast<std::uint8_t>(i + 1);
    auto *q = static_cast<std::uint8_t *>(kept(std::realloc(p, c.to)));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q == p, c.stays) << c.from << " -> " << c.to;
    EXPECT_GE(malloc_usable_size(q), c.to);
    for (std::size_t i = 0; i < std::min(c.from, c.to); ++i)
      ASSERT_EQ(q[i], static_cast<std::uint8_t>(i + 1)) << c.from << " -> " << c.to;
    std::free(q);
  }
}

TEST(SmallBlocks, FreedBlocksAreReusedAndCallocClearsThem) {
  std::vector<void *> blocks;
  for (int i = 0; i < 1000; ++i) {
    blocks.push_back(allocate(40));
    std::memset(blocks.back(), 0xAB, 40);
  }
  for (void *p : blocks) std::free(p);
  std::vector<void *> again;
  for (int i = 0; i < 1000; ++i) {
    auto *p = static_cast<unsigned char *>(kept(std::calloc(5, 8)));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::all_of(p, p + 40, [](unsigned char c) { return c == 0; }));
    again.push_back(p);
  }
  // The same class hands the same blocks back.
  std::sort(blocks.begin(), blocks.end());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(blocks, again);
  for (void *p : again) std::free(p);
  volatile std::size_t half = SIZE_MAX / 2;  // count * size overflows
  EXPECT_EQ(kept(std::calloc(half, 4)), nullptr);
}

TEST(SmallBlocks, ReallocKeepsTheBytesAcrossEverySize) {
  void *p = nullptr;
  std::size_t size = 0;
  // Up from nothing past the largest small block, and back down.
  std::vector<std::size_t> steps;
  for (std::size_t n = 1; n <= 600; n += 7) steps.push_back(n);
  for (std::size_t n = 600; n > 0; n /= 2) steps.push_back(n);
  for (const std::size_t n : steps) {
    void *q = kept(std::realloc(p, n));
    ASSERT_NE(q, nullptr);
    const std::size_t kept = std::min(size, n);
    for (std::size_t i = 0; i < kept; ++i) ASSERT_EQ(static_cast<std::uint8_t *>(q)[i], i % 251);
    for (std::size_t i = 0; i < n; ++i) static_cast<std::uint8_t *>(q)[i] = i % 251;
    p = q;
    size = n;
  }
  EXPECT_EQ(std::realloc(p, 0), nullptr);
}

TEST(SmallBlocks, TheCLibrarysBlocksPassThroughFree) {
  void *aligned = nullptr;
  ASSERT_EQ(posix_memalign(&aligned, 4096, 64), 0);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 4096, 0u);
  EXPECT_GE(malloc_usable_size(aligned), 64u);
  std::free(aligned);
  auto *large = static_cast<std::uint8_t *>(allocate(100000));
  for (std::size_t i = 0; i < 100000; ++i) large[i] = i % 251;
  large = static_cast<std::uint8_t *>(kept(std::realloc(large, 200000)));
  for (std::size_t i = 0; i < 100000; ++i) ASSERT_EQ(large[i], i % 251);
  EXPECT_GE(malloc_usable_size(large), 200000u);
  std::free(large);
  std::free(nullptr);
}

TEST(SmallBlocks, ThreadsShareItSafely) {
  constexpr int kThreads = 4, kSteps = 200000;
  std::atomic<int> broken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &broken] {
      std::mt19937 random(t);
      std::vector<std::pair<void *, std::size_t>> held;
      for (int i = 0; i < kSteps; ++i) {
        if (held.size() < 500 && random() % 3 != 0) {
          const std::size_t n = random() % 320;
          void *p = allocate(n);
          fill(p, n);
          held.emplace_back(p, n);
        } else if (!held.empty()) {
          const std::size_t at = random() % held.size();
          if (!intact(held[at].first, held[at].second)) ++broken;
          std::free(held[at].first);
          held[at] = held.back();
          held.pop_back();
        }
      }
      for (auto &[p, n] : held) {
        if (!intact(p, n)) ++broken;
        std::free(p);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(broken.load(), 0);
}

TEST(SmallBlocks, AChildOfAForkAllocatesWhileOtherThreadsDid) {
  std::atomic<bool> stop{false};
  std::thread busy([&stop] {
    while (!stop) std::free(allocate(24));
  });
  for (int i = 0; i < 20; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      void *p = allocate(24);
      std::free(p);
      _exit(p ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  stop = true;
  busy.join();
}

TEST(SmallBlocks, BlocksFreedOnAnotherThreadServeAgain) {
  // One thread allocates, another frees, round after round: the freed
  // blocks must come back to the allocating thread, not pile up.
  constexpr std::size_t kRound = 4 * kMB, kSize = 24;
  std::vector<void *> blocks = fillWith(kRound, kSize);
  freeAll(blocks);
  const std::size_t before = resident();
  for (int round = 0; round < 30; ++round) {
    blocks = fillWith(kRound, kSize);
    std::thread([&blocks] { freeAll(blocks); }).join();
  }
  EXPECT_LT(resident(), before + 4 * kRound);
}

TEST(SmallBlocks, AThreadThatEndsGivesItsBlocksBack) {
  // Each thread leaves blocks of every class freed and slabs half carved;
  // the next threads must find them.
  const auto work = [] {
    std::vector<void *> blocks;
    for (std::size_t n = 1; n <= 256; n += 8)
      for (int i = 0; i < 100; ++i) blocks.push_back(allocate(n));
    for (std::size_t i = 0; i < blocks.size(); i += 2) std::free(blocks[i]);
    for (std::size_t i = 1; i < blocks.size(); i += 2) std::free(blocks[i]);
  };
  std::thread(work).join();
  const std::size_t before = resident();
  for (int i = 0; i < 300; ++i) std::thread(work).join();
  EXPECT_LT(resident(), before + 16 * kMB);
}

TEST(SmallBlocks, ManyThreadsFillTheHeapWhileItGrows) {
  // Far past the size at which stretches are prepared ahead, on several
  // threads at once, each block freed by a thread other than its own.
  constexpr int kThreads = 4;
  constexpr std::size_t kEach = 24 * kMB;
  std::vector<std::vector<void *>> blocks(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &blocks] { blocks[t] = fillWith(kEach, 8 + 16 * t); });
  for (std::thread &thread : threads) thread.join();
  threads.clear();
  std::atomic<int> broken{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &blocks, &broken] {
      const int other = (t + 1) % kThreads;
      if (!allIntact(blocks[other], 8 + 16 * other)) ++broken;
      freeAll(blocks[other]);
    });
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(broken.load(), 0);
}

// Run in a process of their own (see InAFreshProcess below): they watch the
// heap from its first block.
constexpr const char *kFresh = "KESTXML_HEAP_TEST_FRESH";

TEST(FreshHeap, AShortRunStartsNoThreadALongOneOneThatStaysCloseBehind) {
  if (!std::getenv(kFresh)) GTEST_SKIP() << "runs from InAFreshProcess";
  const int threads = threadCount();
  std::vector<void *> small = fillWith(2 * kMB, 48);
  EXPECT_EQ(threadCount(), threads);

  const std::size_t before = resident();
  std::vector<void *> large = fillWith(64 * kMB, 48);
  EXPECT_TRUE(eventually([&] { return threadCount() == threads + 1; }));
  // Prepared but unused: no more than a few stretches of 2 MB beside what
  // the blocks and the list of them take.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LT(resident(), before + 64 * kMB + large.capacity() * sizeof(void *) + 6 * kMB);

  // A forked child has no such thread, grows by itself and starts none.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<void *> more = fillWith(32 * kMB, 48);
    const bool ok = allIntact(more, 48) && allIntact(large, 48) && threadCount() == 1;
    _exit(ok ? 0 : 1);
  }
  std::vector<void *> more = fillWith(32 * kMB, 48);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(allIntact(large, 48) && allIntact(more, 48) && allIntact(small, 48));
  for (auto *blocks : {&small, &large, &more}) freeAll(*blocks);
}

TEST(SmallBlocks, InAFreshProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv(kFresh, "1", 1);
    execl("/proc/self/exe", "test_heap", "--gtest_filter=FreshHeap.*", nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
