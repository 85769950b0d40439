/*
 * Runs a function on a thread with a 256 KiB stack and returns once it has finished.
 */
#include "small_stack.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

namespace kxtest {

void onSmallStack(const std::function<void()> &body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  auto run = [](void *p) -> void * {
    (*static_cast<const std::function<void()> *>(p))();
    return nullptr;
  };
  const int started =
      pthread_create(&thread, &attributes, run, const_cast<std::function<void()> *>(&body));
  pthread_attr_destroy(&attributes);
  // Returns on failure, so an unset thread is not joined.
  ASSERT_EQ(started, 0);
  pthread_join(thread, nullptr);
}

}  // namespace kxtest
