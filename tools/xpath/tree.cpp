/*
 * Answers names, string-values, namespaces in scope and ID lookups for result nodes on top of the
 * navigator's numbering. A namespace node is an element's index plus a rank from 1, so its name
 * and value come from the list inScope() gives for that element. That list is held for one element
 * at a time and the ID map is filled on first use, so these const calls can change shared state.
 */
#include "xpath/tree.hpp"

#include <algorithm>

#include "xpath/value.hpp"

namespace kx::tool::xpath {

std::string_view Tree::localName(Node node) const {
  if (node.ns) return inScope(node.index)[node.ns - 1].prefix;
  return nav_.localName(node.index);
}

std::string_view Tree::qualifiedName(Node node) const {
  if (node.ns) return inScope(node.index)[node.ns - 1].prefix;
  return nav_.qualifiedName(node.index);
}

std::string_view Tree::namespaceUri(Node node) const {
  if (node.ns) return {};
  return nav_.namespaceUri(node.index);
}

std::string_view Tree::stringValue(Node node, std::string &scratch) const {
  if (node.ns) return inScope(node.index)[node.ns - 1].uri;
  const NodeKind own = nav_.kind(node.index);
  if (!hasChildren(own)) return nav_.value(node.index);
  // The text nodes of the subtree, in order: most often there is only one.
  const std::uint32_t last = nav_.end(node.index);
  std::string_view single;
  std::size_t texts = 0;
  for (std::uint32_t at = node.index + 1; at < last; ++at) {
    if (nav_.kind(at) != NodeKind::Text) continue;
    if (texts == 0) {
      single = nav_.value(at);
    } else {
      // The first text is copied only once a second turns up: "a", "b", "c" make `scratch` "a",
      // then "ab", then "abc". A lone text is returned as the navigator's own view, and no text
      // gives an empty one.
      if (texts == 1) scratch.assign(single);
      scratch += nav_.value(at);
    }
    ++texts;
  }
  return texts > 1 ? std::string_view(scratch) : single;
}

const std::vector<Declaration> &Tree::inScope(std::uint32_t element) const {
  // A call for another element refills the same vector, which changes what earlier returned
  // references show.
  if (scopeOf_ == element) return scope_;
  scope_.clear();
  const auto declared = [&](std::string_view prefix) {
    return std::any_of(scope_.begin(), scope_.end(),
                       [&](const Declaration &seen) { return seen.prefix == prefix; });
  };
  // The nearest declaration of a prefix wins; one that undeclares the
  // default namespace leaves no node, but hides the ones further up.
  for (std::uint32_t at = element; at != kNoNode; at = nav_.parent(at)) {
    if (nav_.kind(at) != NodeKind::Element) continue;
    for (const Declaration &declaration : nav_.declarations(at)) {
      if (declaration.prefix != "xml" && !declared(declaration.prefix))
        scope_.push_back(declaration);
    }
  }
  // Only now can the undeclaring entries go: during the walk, an inner xmlns="" had to keep an
  // outer xmlns="u" out.
  std::erase_if(scope_, [](const Declaration &d) { return d.uri.empty(); });
  scope_.push_back({"xml", kXmlNamespaceUri});
  // Prefixes are unique here, so sorting gives each namespace node the same rank whenever the list
  // is rebuilt.
  std::sort(scope_.begin(), scope_.end(),
            [](const Declaration &a, const Declaration &b) { return a.prefix < b.prefix; });
  scopeOf_ = element;
  return scope_;
}

std::uint32_t Tree::elementById(std::string_view id) const {
  if (!ids_) {
    ids_.emplace();
    for (std::uint32_t at = 0; at < size_; ++at) {
      if (nav_.kind(at) != NodeKind::Attribute || !nav_.isId(at)) continue;
      // A value given twice names the first element that has it.
      ids_->emplace(normalizeSpace(nav_.value(at)), nav_.parent(at));
    }
  }
  // The keys have their spaces collapsed, but `id` is compared as given.
  const auto found = ids_->find(id);
  return found == ids_->end() ? kNoNode : found->second;
}

}  // namespace kx::tool::xpath
