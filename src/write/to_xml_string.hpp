// A written tree as a new XML_STRING: the shared body of the two protocol
// writers and their exported element-text steps.
#pragma once

#include <stdint.h>

#include "KestXMLDrv.h"
#include "tree/version2_tree.hpp"
#include "write/writer.hpp"

namespace kx {

// Writes node (which may be NULL), after the XML declaration of the output
// encoding when declaration is set, into a new string in encoding 1, 2 or 4
// stored in *result. Markers used by the indented layout are removed from
// the tree only once the whole text has been made.
Status writeDocument(XML_NODE2 *node, uint32_t encoding, Layout layout, bool declaration,
                     XML_STRING **result) noexcept;

}  // namespace kx
