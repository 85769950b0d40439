// The proof of an edit made on the bytes: the tree the library reads from
// the new text against the tree the same edits made through the records.
#pragma once

#include <optional>
#include <string>

#include "KestXMLDrv.h"

namespace kx::tool {

// Where the two trees first differ, in words; none when they are equal.
// Names, attributes (in order) and text must match; a text of white space
// only is layout and equals no text, since an edit that keeps the file's
// lines leaves such text where the records' edit leaves none.
std::optional<std::string> treeDifference(const XML_NODE2 *expected, const XML_NODE2 *read);

}  // namespace kx::tool
