// A task run on a thread of its own beside the caller's work, so that two
// steps that do not need each other's results take the time of the longer.
#pragma once

#include <exception>
#include <thread>
#include <utility>

namespace kx::tool {

class Beside {
 public:
  template <class Task>
  explicit Beside(Task task)
      : thread_([this, task = std::move(task)]() mutable {
          try {
            task();
          } catch (...) {
            failed_ = std::current_exception();
          }
        }) {}
  // Waits for the task; what it threw is dropped (the caller is failing already).
  ~Beside() { wait(); }
  Beside(const Beside &) = delete;
  Beside &operator=(const Beside &) = delete;

  // Waits for the task; what it threw is kept for join.
  void wait() {
    if (thread_.joinable()) thread_.join();
  }
  // Waits for the task; throws what it threw.
  void join() {
    wait();
    if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
  }

 private:
  std::exception_ptr failed_;
  std::thread thread_;  // last: it starts once the rest is in place
};

}  // namespace kx::tool
