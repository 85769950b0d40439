// An element lifted out of its document: its own bytes made a small
// document, which the library reads in a moment where the whole document
// would take its full time. The start tags of its ancestors come along
// (with their end tags after it), so that its names mean what they meant
// in place and its records have the same ancestors to ask.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "read/document.hpp"
#include "source/source_document.hpp"

namespace kx::tool::source {

struct Standalone {
  // The document's own declaration, the ancestors' start tags, the
  // element's bytes and the ancestors' end tags.
  std::string text;
  NodeId element = kNoNode;
  std::vector<NodeId> ancestors;  // outermost first
};

// The element's text on its own, or nothing when its bytes are not the
// text the library is handed (a converted file), it lies more than a few
// hundred elements deep or its ancestors' start tags are large.
std::optional<Standalone> standaloneText(const SourceDocument &source, const Document &document,
                                         NodeId element);

// Whether part, the model of a standalone text, reads it as whole reads
// the same bytes in place: the ancestors' start tags with their
// attributes, and the element with everything in it, the same nodes of
// the same kinds and flags at the same places, linked alike.
bool readsAlike(const SourceDocument &whole, const Standalone &lifted, const SourceDocument &part);

}  // namespace kx::tool::source
