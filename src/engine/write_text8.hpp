// A version-1 tree written as 8-bit text into a plain C block: the shared
// body of the version-1 writers and the legacy writer. The tree is only
// read, so its comment markers stay where they are, and the indentation
// counts levels from the node given, whatever its Parent links say.
#pragma once

#include "KestXMLDrv.h"
#include "engine/writer.hpp"

namespace kx {

// Writes node (which may be NULL) after the 8-bit declaration when
// declaration is set; on success *text is the new block.
inline WriteStatus writeText8(const XML_NODE *node, Layout layout, bool declaration, char **text,
                              Contents contents = Contents::WellFormed) noexcept {
  OutputText<Char8Form> out;
  if (declaration && !out.ascii("<?xml version=\"1.0\"?>")) return WriteStatus::OutOfMemory;
  if (node) {
    const WriteStatus s =
        writeTree<XML_NODE>(const_cast<XML_NODE *>(node), layout, out, nullptr, Depth::FromFirst, contents);
    if (s != WriteStatus::Ok) return s;
  }
  char *data = reinterpret_cast<char *>(out.release());
  if (!data) return WriteStatus::OutOfMemory;
  *text = data;
  return WriteStatus::Ok;
}

}  // namespace kx
