// Runs a test body on a thread with a small stack (256 KiB), so that any
// walk whose stack use follows the depth or length of a tree crashes.
#pragma once

#include <functional>

namespace kxtest {

void onSmallStack(const std::function<void()> &body);

}  // namespace kxtest
