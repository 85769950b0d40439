// Checks of version-2 trees shared by the test programs.
#pragma once

#include <gtest/gtest.h>

#include "KestXMLDrv.h"

namespace kxtest {

// Every link of a parsed tree, walked without recursion: the root has no
// Parent, Next or Prev; each child chain runs forward by Next and back by
// Prev, starts with Prev NULL, and every child's Parent is its node; each
// attribute chain likewise, with a Name and a Value on every attribute;
// every node has a non-empty Name, and an element without Content has no
// Children; every string carries tag.
::testing::AssertionResult treeInvariantsHold(const XML_NODE2 *root, uint32_t tag);

}  // namespace kxtest
