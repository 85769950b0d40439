// The changes set, add and delete make to a version-2 tree. Each command
// checks every element it will touch before it changes the first, so a
// refused edit changes nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nodes/builders.hpp"
#include "nodes/path.hpp"

namespace kx::tool {

// Names and values come checked (values.hpp): the editor only builds and links.
class TreeEditor {
 public:
  // Strings are made in the tree's encoding, tag.
  TreeEditor(const TreeBuilders &builders, std::uint32_t tag, XML_NODE2 *root)
      : builders_(builders), tag_(tag), root_(root) {}

  // The attribute of the path's last step on every element, added where it
  // is missing; or the text of every element.
  void set(const Path &path, const std::vector<XML_NODE2 *> &elements, const std::string &value);
  // A new last child of every element.
  void add(const std::vector<XML_NODE2 *> &elements, const std::string &name,
           const std::optional<std::string> &text);
  // The elements with their subtrees, or the path's attribute of each.
  void remove(const Path &path, const std::vector<XML_NODE2 *> &elements);

 private:
  void setAttribute(XML_NODE2 &element, const std::string &name, const std::string &value);
  void unlink(XML_NODE2 &element);

  const TreeBuilders &builders_;
  std::uint32_t tag_;
  XML_NODE2 *root_;
};

}  // namespace kx::tool
