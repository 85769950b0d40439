// What differs between the two tree forms, said once per form. Both have
// the same links (Name, Content, Attributes, Parent, Children, Next, Prev);
// TreeForm<Node> says what their strings are and how records are made,
// read, released and shown, so that parsing, writing, copying, searching,
// marking and listing are each one template over the form:
//
//   Node, Attribute, String     the record types
//   text(spans, count)          a new string holding the spans, for the
//                               builder (the version-2 form carries the
//                               encoding of the strings it makes)
//   newText8(text, n)           a new string of n 8-bit characters
//   textOf(string)              a read-only view of a string (tree_text.hpp)
//   release(node)               a node, its subtree and its later siblings
//   release(attribute)          an attribute list
//   release(string)             one string
//   releaseAttribute(attribute) one attribute, not those after it
//   show(string)                a present string in the debug listing
//   hasContentLine(node)        whether the listing shows the node's content
//
// version1_tree.hpp and version2_tree.hpp give the two forms.
#pragma once

#include "KestXMLDrv.h"
#include "text/string_factory.hpp"
#include "tree/tree_release.hpp"
#include "tree/tree_text.hpp"

namespace kx {

template <class Node>
struct TreeForm;

// The record types of a form.
template <class NodeRecord, class AttributeRecord, class StringRecord>
struct FormRecords {
  using Node = NodeRecord;
  using Attribute = AttributeRecord;
  using String = StringRecord;
};

}  // namespace kx
