// Marking a node so that the indented writer writes it as a comment: a
// CMTNODE attribute, 8-bit whatever the tree's encoding, put at the head of
// the node's attribute list. Only the node's Attributes link changes; the
// old head keeps its Prev.
#pragma once

#include <string.h>

#include "base/memory.hpp"
#include "base/status.hpp"
#include "tree/tree_form.hpp"

namespace kx {

template <class Node>
Status markCommented(Node *node, const char *text) noexcept {
  using Form = TreeForm<Node>;
  Owned<typename Form::Attribute> marker(zalloc<typename Form::Attribute>());
  if (!marker) return Status::kNoMemory;
  static constexpr char kName[] = "CMTNODE";
  marker->Name = Form::newText8(kName, sizeof kName - 1);
  marker->Value = marker->Name ? Form::newText8(text, strlen(text)) : nullptr;
  if (!marker->Value) {
    if (marker->Name) Form::release(marker->Name);
    return Status::kNoMemory;
  }
  marker->Next = node->Attributes;
  node->Attributes = marker.release();
  return Status::kOk;
}

}  // namespace kx
