// The proof's quick road: the new text read by the library's own scanner
// the way its tree builder reads it, each element compared with the tree
// expected as soon as it closes, so that no second tree is made.
#pragma once

#include "KestXMLDrv.h"

namespace kx::tool {

// Whether the text, as the library is handed it, reads back as exactly
// the tree expected: names, attributes in order, trimmed text (a text of
// white space only equal to none) and children, as treeDifference
// compares them. False as soon as anything differs, and whenever the
// reading is not the plain one the comparison follows: text the library
// would decode into wide characters, an element left without its end tag
// or closed from below the top, memory running out. A false is settled by
// reading the whole tree.
bool readsBackAs(const XML_STRING &text, const XML_NODE2 *expected);

}  // namespace kx::tool
