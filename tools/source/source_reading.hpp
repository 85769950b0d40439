// The document as written, read with the library's own scanner (through the
// span recorder) from the text the library was handed, and tied to the
// records of the tree the library built of that same text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "read/document.hpp"
#include "source/source_document.hpp"

namespace kx::tool::source {

// Throws a Failure naming the document when the tree and the text part
// ways, or when the text's characters cannot be mapped to its bytes;
// std::bad_alloc when memory ran out. root may be null: then nothing is
// tied to records. Without text, the model holds no text nodes but CDATA
// sections (an element still tells what its content holds).
// findSwallowed: also find where a comment opener inside a CDATA section,
// an instruction or a tag swallows markup (swallowedAt()).
SourceDocument readSource(const Document &document, XML_NODE2 *root, bool withText = true,
                          bool findSwallowed = false);

// readSource(document, nullptr) and the document's survey (refusal.hpp)
// made in one reading of its text, for a command that needs both: the
// survey is kept in the document, and a refusal stops here, as
// refuseDamaged does, before the text's own failures are told.
SourceDocument readSurveyed(const Document &document);

// Where each element's start tag begins, in document order (in the units
// of the text handed to the library), read beside the document's survey in
// one reading, as readSurveyed does: for an edit that needs only a few
// start tags, which readStartTags then reads again one by one.
struct ElementStarts {
  std::vector<std::uint32_t> lts;
  std::size_t doctype = std::string_view::npos;  // where the DOCTYPE begins
  // False where the records do not mirror every start tag (one read
  // without its attributes, an element without its end tag) or a comment
  // opener inside markup swallowed some of it.
  bool regular = true;
};
ElementStarts readStarts(const Document &document);

// A model of only the root element and the elements of the given ranks
// (from 0, in document order, ascending) with their attributes, each read
// again by its start tag alone and tied to its record (root; records: one
// for each rank): its content and end are not known (its span ends with
// its start tag). The DOCTYPE's declarations are read as readSource reads
// them. irregularAt() is where an element is not its record's, or 0 when a
// start tag cannot be read again.
SourceDocument readStartTags(const Document &document, const ElementStarts &starts, XML_NODE2 *root,
                             std::span<XML_NODE2 *const> records,
                             std::span<const std::uint32_t> ranks);

// Ties a model read without records to the records of the same text, as
// readSource does; the first place they part ways becomes irregularAt().
void tieToRecords(SourceDocument &source, XML_NODE2 *root);

// Where in the file a node begins, as line and column (characters).
Position positionOf(const SourceDocument &source, std::size_t inputOffset);

}  // namespace kx::tool::source
