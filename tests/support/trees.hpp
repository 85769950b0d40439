// Small trees for tests: built from a nested description, and written
// back as one line of text so that whole trees compare with EXPECT_EQ.
//   r="x"[id="7"](a="1" b)   node r, content x, attribute id=7, children a and b
// A missing text shows as ~, a missing content is left out.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "KestXMLDrv.h"

namespace kxtest {

struct NodePlan {
  const char *name;
  const char *content = nullptr;
  std::vector<std::pair<const char *, const char *>> attributes = {};
  std::vector<NodePlan> children = {};
};

// A version-1 tree of C-allocator blocks with every back link set; the
// first plan is the first node, the others its later siblings.
XML_NODE *buildV1(const std::vector<NodePlan> &nodes);
// The same as a version-2 tree whose strings all carry tag.
XML_NODE2 *buildV2(const std::vector<NodePlan> &nodes, uint32_t tag = XML_ENC_CHAR8);

// The node, its subtree and its later siblings. Version-2 strings are read
// by their own tags (wide characters above 0xFF as '?'); a string without
// data reads as empty.
std::string shapeOf(const XML_NODE *node);
std::string shapeOf(const XML_NODE2 *node);

// Where Parent or Prev (of nodes and attributes) differ from the tree's
// shape; empty when every back link is set. Top-level nodes must have
// the parent given.
std::string linkFaults(const XML_NODE *node, const XML_NODE *parent = nullptr);
std::string linkFaults(const XML_NODE2 *node, const XML_NODE2 *parent = nullptr);

// Everything written to standard output while body runs.
int startCapture();
std::string finishCapture(int saved);
template <class Body>
std::string captureStdout(Body body) {
  const int saved = startCapture();
  body();
  return finishCapture(saved);
}

}  // namespace kxtest
