// Documents the tool refuses because writing them back would lose part of
// them without a word, and the parts the library drops by design, which a
// command that writes the document names on standard error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "read/encoding.hpp"

namespace kx::tool {

struct Refusal {
  Position at;
  std::string reason;
};

// What the library leaves out of the tree.
struct Dropped {
  std::size_t comments = 0, doctypes = 0, instructions = 0;
};

struct Survey {
  std::optional<Refusal> refusal;
  Dropped dropped;
};

// Reads a document's characters (UTF-8, or 8-bit text when utf8 is false)
// with the library's reader and finds the first of: a NUL character with
// more text after it, an element without its end tag, an element after the
// root element. The text begins with the added characters of a declaration
// the tool put in front; places are told in the characters after them.
Survey surveyDocument(std::string_view text, std::size_t added, bool utf8);

class Document;

// Stops with the file's line and column when writing the document back
// would lose part of it without a word. The check command reports the same.
void refuseDamaged(const Document &document);

// Names, in one line on standard error, what the library drops by design
// and a written document therefore leaves out.
void noteDropped(const Document &document);

}  // namespace kx::tool
