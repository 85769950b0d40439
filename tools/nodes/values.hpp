// Values given to set and add are XML text as the library keeps it:
// references stay as written. These are the checks that keep what the
// writer then puts out well-formed.
#pragma once

#include <string_view>

#include "KestXMLDrv.h"

namespace kx::tool {

// A usage error unless the writer can write the value in an attribute as it
// stands: it escapes nothing, so "<", an "&" that begins no reference, and
// both quote kinds at once are refused, naming the reference to write.
void checkAttributeValue(std::string_view value);

// A usage error for the name of the library's comment marker: the indented
// writer comments out an element that has it rather than writing it.
void checkAttributeName(std::string_view name);

// A usage error unless the name is one the writer writes and the parser
// reads back as the same element.
void checkElementName(std::string_view name);

// Whether the text at '&' begins a reference: "&name;", "&#digits;" or "&#xhex;".
bool beginsReference(std::string_view text);

// Whether a content holds anything but white space.
bool holdsText(const XML_STRING *content);
bool holdsText(const char *content);

}  // namespace kx::tool
