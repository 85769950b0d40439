// Runs every scenario and reports how many allocation points they made fail.
#include <stdio.h>

#include <gtest/gtest.h>

#include "injection.hpp"

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  printf("allocation points exercised: %zu\n", kxtest::alloc::pointsExercised());
  return status;
}
