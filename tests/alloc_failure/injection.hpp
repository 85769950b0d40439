// Allocation-failure injection. The test program defines malloc, calloc,
// realloc and free itself; the library's calls bind to them. While a call is
// armed, its allocations are counted and the N-th one fails; every block it
// obtains is remembered until it is freed, so a test can tell what a call
// left allocated.
#pragma once

#include <stddef.h>

#include <functional>

namespace kxtest::alloc {

// Counts the allocations of body and fails the failAt-th one (0: none).
// Returns how many were attempted.
size_t armed(size_t failAt, const std::function<void()> &body);

// Blocks obtained while armed and not freed since.
size_t live();

// Forgets every remembered block (what a failed check left behind).
void forgetAll();

// Runs scenario(n) for n = 1, 2, ... where the scenario arms its library
// call with failAt = n, checks the outcome and releases what succeeded; it
// returns how many allocations its armed call attempted. Stops after the
// first run that did not reach n, checks each run left nothing allocated,
// and returns the number of allocation points exercised.
size_t exhaust(const std::function<size_t(size_t n)> &scenario);

// Allocation points exercised by every exhaust() of the program so far.
size_t pointsExercised();

}  // namespace kxtest::alloc
