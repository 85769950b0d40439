// The values and names a command line gives are checked before anything
// changes, so that what the tool writes is well-formed XML that reads back
// as asked. A refusal is a usage error naming the character and its place.
#pragma once

#include <string_view>

#include "KestXMLDrv.h"
#include "read/encoding.hpp"

namespace kx::tool {

enum class ValueKind {
  Attribute,  // an attribute value, written in quotes as it stands
  Text,       // an element's text (the writer puts it in CDATA where it must)
  Comment,    // a comment's text, which the record takes as 8-bit text
};

// A usage error unless the value is valid UTF-8, holds only XML characters
// that room holds, and (unless plain, where the value is plain text whose
// references the writer makes) every reference in it is one of the five
// predefined entities or a character reference to an XML character. An
// attribute value also holds no '<' and not both quote kinds. eightBitTree:
// a comment text goes into the tree's own 8-bit text unchanged.
void checkValue(std::string_view value, ValueKind kind, bool plain, const Repertoire &room,
                bool eightBitTree = false);

enum class NameKind { Element, Attribute };

// A usage error unless the name is an XML 1.0 name (with at most one colon)
// that room holds, whose prefix, if any, is declared by an xmlns attribute
// of scope or one of its ancestors (scope nullptr: the prefix is not
// looked up). An attribute named CMTNODE, the library's comment marker, is
// refused too.
void checkName(std::string_view name, NameKind kind, const XML_NODE2 *scope,
               const Repertoire &room);

// Whether a content holds anything but white space.
bool holdsText(const XML_STRING *content);
bool holdsText(const char *content);

}  // namespace kx::tool
