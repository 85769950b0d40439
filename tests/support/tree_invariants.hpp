// Checks of version-2 trees shared by the test programs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "KestXMLDrv.h"

namespace kxtest {

// Every link of a parsed tree, walked without recursion: the root has no
// Parent, Next or Prev; each child chain runs forward by Next and back by
// Prev, starts with Prev NULL, and every child's Parent is its node; each
// attribute chain likewise, with a Name and a Value on every attribute;
// every node has a non-empty Name, and an element without Content has no
// Children; every string carries tag.
::testing::AssertionResult treeInvariantsHold(const XML_NODE2 *root, uint32_t tag);

// The text of a string read by its own tag, as UTF-8 (8-bit bytes are
// Latin-1); a record without data is the empty text.
std::string utf8Of(const XML_STRING *s);

// A compact picture of a tree, encoding-neutral: name, [attributes],
// 'content' or ! for none, {children}. For example r''{a[x=1]'A' b!}.
std::string describe(const XML_NODE2 *root);

}  // namespace kxtest
