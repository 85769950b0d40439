// What an edit action's expression selects in the records' tree as it
// stands (after the actions before it), sorted by what the action changes.
// An expression that gives no node-set, or selects what the action cannot
// change (the document node; a text for delete, rename, add and comment;
// an attribute for add, comment and rename), is refused whole before
// anything changes.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edit/edit_action.hpp"
#include "select/query.hpp"
#include "source/source_document.hpp"
#include "xpath/navigator.hpp"

namespace kx::tool {

// The nodes selected, by their numbers in the navigator.
struct Selection {
  std::vector<std::uint32_t> elements;  // in document order
  std::vector<std::uint32_t> texts;
  std::vector<std::uint32_t> attributes;
  // set PATH/@NAME: NAME, set on every element PATH selects (elements),
  // added where it is missing.
  std::optional<std::string> attributeName;
};

// A usage error for an expression refused; a document error when it
// selects nothing.
Selection selectForEdit(const std::string &text, ActionKind action,
                        const xpath::Navigator &navigator, const RootNamespaces &root,
                        const ExpressionBindings &bindings, const std::string &file);

// The same in the records' tree.
struct EditTargets {
  std::vector<XML_NODE2 *> elements;
  std::vector<XML_NODE2 *> texts;  // the elements whose text is selected
  std::vector<std::pair<XML_NODE2 *, XML_ATTRIBUTE2 *>> attributes;
  std::optional<std::string> attributeName;
  // The navigator's numbers of the elements above, each once: those whose
  // values a set changes.
  std::vector<std::uint32_t> owners;
};

class RecordNavigator;

EditTargets editTargets(const std::string &text, ActionKind action,
                        const RecordNavigator &navigator, const ExpressionBindings &bindings,
                        const std::string &file);

}  // namespace kx::tool
