// The well-formedness checker alone on one file: its verdict, the time it
// took and the process's peak resident memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "check/file.hpp"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_alone FILE\n");
    return 2;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    const auto fault = kx::tool::xmlcheck::checkFile(argv[1], argv[1]);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %s in %.2f s, peak memory %.1f MB\n", argv[1],
                fault ? fault->c_str() : "well-formed", seconds, usage.ru_maxrss / 1024.0);
    return fault ? 1 : 0;
  } catch (const std::exception &error) {
    std::fprintf(stderr, "check_alone: %s\n", error.what());
    return 1;
  }
}
