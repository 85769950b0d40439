// The include rules of the project, checked over a set of files: the
// library's rooms in their layer order (a room may include only its own
// files and those of rooms on lines above it), which rooms the tool may
// reach into, and no cycle among the files' includes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kxtest::layers {

struct Order {
  std::vector<std::set<std::string>> ranks;  // the library's rooms, lowest first
  std::set<std::string> toolRooms;           // the rooms of src/ that tools/ may include
};

// The order as src/README.md writes it: in its section "## Layers", each
// line indented by four spaces is one rank (room names apart by blanks), a
// line "tools: ..." names the rooms the tool may include.
Order readOrder(const std::string &readme);

// Paths relative to the project's root ("src/text/codec.hpp") and their
// texts. Returns one line per broken rule; none when the files keep them.
std::vector<std::string> check(const Order &order, const std::map<std::string, std::string> &files);

}  // namespace kxtest::layers
