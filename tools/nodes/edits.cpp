/*
 * Edits a version-2 tree in place for elements that a path has already selected. New strings and
 * nodes come from builders_, and ownership passes to the tree when a smart pointer is released
 * into a slot. Removed nodes and attributes go through discard(), which frees them at once or,
 * with keep_ set, holds them until the editor is destroyed; replaced strings are freed
 * immediately. Checks on the selected elements run over the whole selection before the first
 * change, so a refusal leaves the tree as it was.
 */
#include "nodes/edits.hpp"

#include <algorithm>
#include <utility>

#include "host/failure.hpp"
#include "nodes/nodes.hpp"
#include "nodes/values.hpp"

namespace kx::tool {

namespace {

std::string described(const XML_NODE2 &element) {
  return "element '" + Version2Nodes::name(element) + "'";
}

// Puts the new string in place and releases the one it replaces.
void replace(const TreeBuilders &builders, XML_STRING *&slot, TreeBuilders::String made) {
  // The slot already holds the new string when the old one is released, so the tree never points
  // at freed memory. A slot that was null simply gains a string.
  XML_STRING *old = std::exchange(slot, made.release());
  if (old) builders.release(old);
}

// Links added after the last link of the chain that starts at head.
template <class Link>
void appendLink(Link *&head, Link *added) {
  // end is the address of the link to fill, so an empty chain needs no special case: the new link
  // goes straight into head and its Prev is null. The added link's own Next must already be null.
  Link **end = &head;
  Link *last = nullptr;
  for (; *end; end = &(*end)->Next) last = *end;
  added->Prev = last;
  *end = added;
}

}  // namespace

void TreeEditor::set(const Path &path, const std::vector<XML_NODE2 *> &elements,
                     const std::string &value) {
  if (path.selects == Selects::Attribute) {
    for (XML_NODE2 *element : elements) setAttribute(*element, path.attribute, value);
    return;
  }
  // A separate pass before any text is set: if the third of three elements has children, the first
  // two stay unchanged as well.
  for (const XML_NODE2 *element : elements) {
    if (element->Children) {
      documentError(described(*element) +
                    " has child elements: the writer does not write the text "
                    "of such an element, so set cannot change it");
    }
  }
  for (XML_NODE2 *element : elements) setContent(*element, value);
}

void TreeEditor::setContent(XML_NODE2 &element, const std::string &value) {
  replace(builders_, element.Content, builders_.string(tag_, value));
}

void TreeEditor::rename(const std::vector<XML_NODE2 *> &elements, const std::string &name) {
  // Each element gets a string of its own, because each node's name is released separately.
  for (XML_NODE2 *element : elements)
    replace(builders_, element->Name, builders_.string(tag_, name));
}

TreeEditor::~TreeEditor() {
  for (XML_NODE2 *node : keptNodes_) builders_.release(node);
  for (XML_ATTRIBUTE2 *attribute : keptAttributes_) builders_.release(attribute);
}

void TreeEditor::discard(XML_NODE2 *node) {
  // Without keep_, pointers to the node are dead after this call. With it, the node stays
  // readable, and clearing Next separates it from siblings that remain in the tree.
  if (!keep_) return builders_.release(node);
  node->Next = nullptr;
  keptNodes_.push_back(node);
}

void TreeEditor::discard(XML_ATTRIBUTE2 *attribute) {
  if (!keep_) return builders_.release(attribute);
  attribute->Next = nullptr;
  keptAttributes_.push_back(attribute);
}

void TreeEditor::setAttribute(XML_NODE2 &element, const std::string &name,
                              const std::string &value) {
  // Made before the walk, so a failure to build the value leaves the element untouched. Until it
  // is moved or released, the smart pointer frees it on every way out.
  TreeBuilders::String made = builders_.string(tag_, value);
  const TextQuery query(name, builders_.strings());
  // One walk: it stops at the attribute to change, or else at the end, where the new one goes.
  XML_ATTRIBUTE2 **end = &element.Attributes;
  XML_ATTRIBUTE2 *last = nullptr;
  for (; *end; end = &(*end)->Next) {
    if ((*end)->Name && equalsQuery(*(*end)->Name, query)) {
      replace(builders_, (*end)->Value, std::move(made));
      return;
    }
    last = *end;
  }
  // The steps that can throw, making the name and the record, come before either string is
  // released into the record. From there on only pointers are assigned, so no half-built attribute
  // can end up in the chain.
  TreeBuilders::String madeName = builders_.string(tag_, name);
  XML_ATTRIBUTE2 *added = TreeBuilders::attribute();
  added->Name = madeName.release();
  added->Value = made.release();
  added->Prev = last;
  *end = added;
}

std::vector<XML_NODE2 *> TreeEditor::add(const std::vector<XML_NODE2 *> &elements,
                                         const std::string &name,
                                         const std::optional<std::string> &text,
                                         const Placement &placement) {
  for (const XML_NODE2 *element : elements) {
    // An element with children is written without its own text: a first
    // child would make that text disappear from the file.
    if (!element->Children && holdsText(element->Content)) {
      documentError(described(*element) +
                    " holds text, which the writer leaves out once the element "
                    "has children; add would lose it");
    }
  }
  // Gives the child its parent and optional text but no place among its siblings; the two
  // placement branches below do that linking.
  const auto made = [&](XML_NODE2 *parent) {
    XML_NODE2 *child = builders_.node(tag_, name);
    child->Parent = parent;
    if (text) child->Content = builders_.string(tag_, *text).release();
    return child;
  };
  std::vector<XML_NODE2 *> added;
  if (placement.where == Placement::Last) {
    for (XML_NODE2 *parent : elements) {
      XML_NODE2 *child = made(parent);
      appendLink(parent->Children, child);
      added.push_back(child);
    }
    return added;
  }
  for (XML_NODE2 *sibling : placement.siblings) {
    XML_NODE2 *parent = sibling->Parent;
    // A sibling counts only if its parent is among the selected elements. The others are passed
    // over quietly, and it is an error only when none is left.
    if (!parent || std::find(elements.begin(), elements.end(), parent) == elements.end()) continue;
    XML_NODE2 *child = made(parent);
    // With children A and B, placing before B gives prev A and next B, and placing after B gives
    // prev B and next null. Placing before A gives a null prev, so the parent's Children must be
    // pointed at the new node instead.
    XML_NODE2 *prev = placement.where == Placement::Before ? sibling->Prev : sibling;
    XML_NODE2 *next = placement.where == Placement::Before ? sibling : sibling->Next;
    child->Prev = prev;
    child->Next = next;
    (prev ? prev->Next : parent->Children) = child;
    if (next) next->Prev = child;
    added.push_back(child);
  }
  if (added.empty())
    documentError("no element the placement names is a child of an element the path selects");
  return added;
}

void TreeEditor::remove(const Path &path, const std::vector<XML_NODE2 *> &elements) {
  if (path.selects == Selects::Attribute) {
    const TextQuery query(path.attribute, builders_.strings());
    for (XML_NODE2 *element : elements) {
      // slot is the address of the link that leads to the attribute, so the first attribute and
      // later ones are cut out alike. Only the first match in an element is removed.
      XML_ATTRIBUTE2 **slot = &element->Attributes;
      while (*slot && !((*slot)->Name && equalsQuery(*(*slot)->Name, query))) slot = &(*slot)->Next;
      // An element without the attribute is not an error; the rest are still handled.
      if (!*slot) continue;
      XML_ATTRIBUTE2 *gone = *slot;
      *slot = gone->Next;
      // When the first attribute goes, its null Prev passes to the next one, which is now the
      // head.
      if (gone->Next) gone->Next->Prev = gone->Prev;
      discard(gone);
    }
    return;
  }
  // unlink() uses the parent without testing it, so elements without one must be refused here,
  // before anything is cut.
  for (const XML_NODE2 *element : elements) {
    if (element == root_ || !element->Parent)
      documentError("the root " + described(*element) + " cannot be deleted");
  }
  // Later elements first: one that lies inside another goes before the
  // subtree holding it is released.
  for (auto at = elements.rbegin(); at != elements.rend(); ++at) unlink(**at);
}

void TreeEditor::unlink(XML_NODE2 &element) {
  XML_NODE2 *parent = element.Parent;
  if (element.Prev) {
    element.Prev->Next = element.Next;
  } else {
    // No previous sibling means the element was the first child, so the parent's head link moves
    // on; for an only child it becomes null, which the test at the end relies on.
    parent->Children = element.Next;
  }
  if (element.Next) element.Next->Prev = element.Prev;
  // Next is left for discard() or the release to clear, after both neighbours have been joined.
  element.Prev = element.Parent = nullptr;
  discard(&element);
  // What stood between the children was only their layout: without them the
  // parent is an empty element, not one holding blank lines.
  if (!parent->Children && parent->Content && !holdsText(parent->Content)) {
    // The slot is emptied before the string is released, so the parent keeps no pointer to it.
    builders_.release(std::exchange(parent->Content, nullptr));
  }
}

}  // namespace kx::tool
