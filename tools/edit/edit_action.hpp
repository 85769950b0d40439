// One action of an edit, as the command line gives it: the one-action
// commands (set, add, delete, comment, rename) and each --set, --add,
// --delete, --comment and --rename of `edit`.
#pragma once

#include <optional>
#include <string>

namespace kx::tool {

enum class ActionKind { Set, Add, Delete, Comment, Rename };

struct EditAction {
  ActionKind kind = ActionKind::Set;
  std::string path;
  std::string value;                         // set: VALUE; add, rename: NAME
  std::optional<std::string> text;           // add: TEXT; comment: TEXT
  std::optional<std::string> before, after;  // add: the sibling it goes beside
};

// The action's name as the command line spells it.
const char *actionName(ActionKind kind);

}  // namespace kx::tool
