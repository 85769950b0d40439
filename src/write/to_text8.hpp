// A version-1 tree written as 8-bit text into a plain C block: the shared
// body of the version-1 writers and the legacy writer. The tree is only
// read, so its comment markers stay where they are, and the indentation
// counts levels from the node given, whatever its Parent links say.
#pragma once

#include "KestXMLDrv.h"
#include "tree/version1_tree.hpp"
#include "write/writer.hpp"

namespace kx {

// Writes node (which may be NULL) after the 8-bit declaration when
// declaration is set; on success *text is the new block.
inline Status writeText8(const XML_NODE *node, Layout layout, bool declaration, char **text,
                         Contents contents = Contents::kWellFormed) noexcept {
  OutputText<Char8Encoder> out;
  if (declaration && !out.ascii("<?xml version=\"1.0\"?>")) return Status::kNoMemory;
  if (node) {
    const Status s = writeTree<XML_NODE>(const_cast<XML_NODE *>(node), layout, out, nullptr,
                                         Depth::kFromFirst, contents);
    if (s != Status::kOk) return s;
  }
  char *data = reinterpret_cast<char *>(out.release());
  if (!data) return Status::kNoMemory;
  *text = data;
  return Status::kOk;
}

}  // namespace kx
