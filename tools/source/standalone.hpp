// An element lifted out of its document: its own bytes made a small
// document, which the library reads in a moment where the whole document
// would take its full time. The ancestors that declare namespaces come
// along as bare start tags holding only those declarations, so that the
// element's names mean what they meant in place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "read/document.hpp"
#include "source/source_document.hpp"

namespace kx::tool::source {

struct Standalone {
  // The document's own declaration, the ancestors' start tags, the
  // element's bytes and the ancestors' end tags.
  std::string text;
  std::size_t wrappers = 0;  // ancestors kept around it
};

// The element's text on its own, or nothing when its bytes are not the
// text the library is handed (a converted file) or it lies more than a few
// hundred elements deep.
std::optional<Standalone> standaloneText(const SourceDocument &source, const Document &document,
                                         NodeId element);

// Whether part, the model of a standalone text, reads the element as whole
// reads it in place: the same nodes, of the same kinds and flags, at the
// same places relative to the element, linked alike.
bool readsAlike(const SourceDocument &whole, NodeId element, const SourceDocument &part,
                NodeId partElement);

}  // namespace kx::tool::source
