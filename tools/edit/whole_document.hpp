// A whole-document write (format, compact, convert, an edit with --rewrite):
// the writer's declaration first, then the input's prolog and epilog as it
// has them (re-encoded into the output's form), and around them what the
// tree cannot hold inside the root named. A document the write would change
// is refused with its place unless the write is asked to lose it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "clients/clients.hpp"
#include "host/host.hpp"
#include "output/output.hpp"
#include "read/document.hpp"

namespace kx::tool {

// Names on standard error the comments and processing instructions inside
// the root, which the tree does not hold.
void noteNotHeld(const std::string &name, std::size_t comments, std::size_t instructions);

class WholeDocument {
 public:
  // Throws a Failure with line and column for text beside child elements,
  // an attribute named CMTNODE, or a comment opener inside a CDATA
  // section, a processing instruction or a tag, unless lossy.
  WholeDocument(const Document &document, bool lossy);

  // The writer's text of the tree (its declaration first), with the
  // prolog's parts after the declaration and the epilog after the root.
  void write(Output &output, TextView written, const Host &host) const;

  // Names on standard error what the tree does not hold, and what was lost.
  void note() const;

 private:
  std::string name_;
  std::string prolog_, epilog_;  // UTF-8
  std::size_t comments_ = 0, instructions_ = 0;
  std::vector<std::string> lost_;
};

}  // namespace kx::tool
