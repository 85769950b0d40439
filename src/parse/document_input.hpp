// A document as the scanner reads it: the caller's units where they can be
// read as they are, otherwise one working copy. UTF-16 behind a byte-order
// mark is decoded into characters, the UTF-8 mark of a tag-2 document and a
// leading U+FEFF of a wchar_t document are skipped, bad UTF-8 is replaced
// by U+FFFD (so that equal names compare equal and no removal can join
// broken bytes into a character), and comments are removed.
#pragma once

#include <stddef.h>

#include "KestXMLDrv.h"
#include "base/memory.hpp"
#include "base/status.hpp"
#include "base/work_array.hpp"

namespace kx {

struct DocumentText {
  const unsigned char *bytes = nullptr;  // tags 1 and 2, unless decoded from UTF-16
  const wchar_t *units = nullptr;        // tag 4, or decoded from UTF-16
  size_t length = 0;
  Owned<void> copy;  // the decoded or repaired copy, when one was made
  WorkBlock pages;   // the copy without comments, when the caller's text had them
};

// Invalid: an empty text, or a comment without its end.
Status prepareDocument(const XML_STRING &document, DocumentText &text) noexcept;

}  // namespace kx
