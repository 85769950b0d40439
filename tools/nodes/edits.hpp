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

// Where add puts the new element: last child, or beside a sibling.
struct Placement {
  enum Where { Last, Before, After } where = Last;
  std::vector<XML_NODE2 *> siblings;  // Before, After: the elements it goes beside
};

// Names and values come checked (values.hpp): the editor only builds and links.
class TreeEditor {
 public:
  // Strings are made in the tree's encoding, tag. An editor that keeps
  // what it takes out (nodes and attributes) releases it only when it ends,
  // so that no later record is made at the address of one taken out.
  TreeEditor(const TreeBuilders &builders, std::uint32_t tag, XML_NODE2 *root, bool keep = false)
      : builders_(builders), tag_(tag), root_(root), keep_(keep) {}
  ~TreeEditor();
  // What was kept is left to the end of the process.
  void abandon() {
    keptNodes_.clear();
    keptAttributes_.clear();
  }
  TreeEditor(const TreeEditor &) = delete;
  TreeEditor &operator=(const TreeEditor &) = delete;

  // The attribute of the path's last step on every element, added where it
  // is missing; or the text of every element.
  void set(const Path &path, const std::vector<XML_NODE2 *> &elements, const std::string &value);
  // A new last child of every element, or a new sibling beside each of
  // the placement's siblings whose parent is one of them; the new nodes.
  std::vector<XML_NODE2 *> add(const std::vector<XML_NODE2 *> &elements, const std::string &name,
                               const std::optional<std::string> &text,
                               const Placement &placement = {});
  // The element's text replaced.
  void setContent(XML_NODE2 &element, const std::string &value);
  // A new name for every element.
  void rename(const std::vector<XML_NODE2 *> &elements, const std::string &name);
  // The elements with their subtrees, or the path's attribute of each.
  void remove(const Path &path, const std::vector<XML_NODE2 *> &elements);

 private:
  void setAttribute(XML_NODE2 &element, const std::string &name, const std::string &value);
  void unlink(XML_NODE2 &element);

  void discard(XML_NODE2 *node);
  void discard(XML_ATTRIBUTE2 *attribute);

  const TreeBuilders &builders_;
  std::uint32_t tag_;
  XML_NODE2 *root_;
  bool keep_;
  std::vector<XML_NODE2 *> keptNodes_;
  std::vector<XML_ATTRIBUTE2 *> keptAttributes_;
};

}  // namespace kx::tool
