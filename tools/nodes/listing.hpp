// The path of every element, one per line in document order, with a
// position where siblings share a name: /PlatformConfig/Memory/Dimm[2].
#pragma once

#include <functional>
#include <string>

namespace kx::tool {

// Calls line once per element; each path selects exactly that element.
template <class Nodes>
void listElements(typename Nodes::Node *root, const std::function<void(const std::string &)> &line);

}  // namespace kx::tool
