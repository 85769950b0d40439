// What an edit command changes, from the node-set its expression selects:
// elements, attributes grouped by name, or texts (as the elements that hold
// them). A selection holding what the command cannot change (the document
// node, a comment, a processing instruction, a namespace node; a text or
// an attribute for add and comment, a text for delete) is refused whole,
// before anything changes.
#pragma once

#include <vector>

#include "cli/command_line.hpp"
#include "nodes/path.hpp"
#include "select/source_navigator.hpp"

namespace kx::tool {

struct EditTarget {
  Path path;  // what is changed of the elements: Selects and the attribute's name
  std::vector<source::NodeId> elements;  // in document order
};

// Fails when the expression selects nothing, or what the command cannot change.
std::vector<EditTarget> editTargets(const Request &request, const SourceNavigator &navigator,
                                    const std::string &file);

}  // namespace kx::tool
