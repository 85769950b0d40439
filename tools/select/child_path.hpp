// The elements a path of child steps selects in the records' tree, found by
// walking down only the elements on the way, so that an edit of a few
// elements of a large document numbers none of it. It answers only where
// it is sure to select what the records' navigator would: names in no
// namespace, with no namespace declared on the way.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "KestXMLDrv.h"
#include "xpath/expression.hpp"

namespace kx::tool {

// In document order; none where the walk cannot tell (a step names a
// namespace, an element on the way declares one, a name is not UTF-8).
std::optional<std::vector<XML_NODE2 *>> childPathElements(XML_NODE2 *root,
                                                          std::span<const xpath::ChildStep> steps);

}  // namespace kx::tool
