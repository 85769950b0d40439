// The document as written, read with the library's own scanner (through the
// span recorder) from the text the library was handed, and tied to the
// records of the tree the library built of that same text.
#pragma once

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

// Ties a model read without records to the records of the same text, as
// readSource does; the first place they part ways becomes irregularAt().
void tieToRecords(SourceDocument &source, XML_NODE2 *root);

// Where in the file a node begins, as line and column (characters).
Position positionOf(const SourceDocument &source, std::size_t inputOffset);

}  // namespace kx::tool::source
