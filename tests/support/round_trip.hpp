// Writing a tree and parsing the text back: the tree that comes back equals
// the one written, except for what the writer leaves out by design (the
// own text of an element with children; the indented form adds white space
// there instead).
#pragma once

#include <gtest/gtest.h>

#include "KestXMLDrv.h"

namespace kxtest {

// Writes tree (a root) in the tag of its name with NodeToXMLv2 and with
// NodeToXMLv2wIndents_Comments, parses both texts with the same tag, and
// compares each result with expected (the tree itself when NULL). The
// indented write consumes the tree's comment markers.
::testing::AssertionResult roundTrips(XML_NODE2 *tree, const XML_NODE2 *expected = nullptr);

// Whether every text of the tree reads back as it was written. A content
// that would read as markup is written as CDATA, but values are written as
// they stand, so a value holding both quotes ends early; the parser trims
// spaces and tabs at a content's ends, so such a content comes back
// shorter. Trees holding such texts cannot round-trip.
bool writtenAsIs(const XML_NODE2 *tree);

}  // namespace kxtest
