// The one tree equality of the suite: two version-2 trees (each node, its
// descendants and its following siblings) have the same shape and the same
// characters in every name, content and attribute, each string read by its
// own tag, so trees in different encodings can be equal.
#pragma once

#include <gtest/gtest.h>

#include "KestXMLDrv.h"

namespace kxtest {

// What a written-and-reparsed tree keeps of an element that has children:
// the writer leaves its own text out, so only the copy's is checked.
enum class ParentContent {
  Exact,           // compared like every other content
  Empty,           // the copy's is empty (compact form)
  WhitespaceOnly,  // the copy's holds white space only (indented form), and so may
                   // the copy's of an element whose children were all left out
};

::testing::AssertionResult equalTrees(const XML_NODE2 *expected, const XML_NODE2 *actual,
                                      ParentContent parents = ParentContent::Exact);

}  // namespace kxtest
