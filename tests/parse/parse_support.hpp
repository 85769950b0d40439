// Parsing a document given as UTF-8 text in any of the input forms, with
// the tree's invariants checked on every tree that comes back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KestXMLDrv.h"
#include "tree_build.hpp"
#include "tree_invariants.hpp"

namespace kxtest {

// The text of a string read by its own tag, as UTF-8 (8-bit bytes are
// Latin-1); a record without data is the empty text.
std::string utf8Of(const XML_STRING *s);

// A compact picture of one node, encoding-neutral and exact in every
// character: name, [attributes], 'content' or ! for none, {children}.
// For example r''{a[x=1]'A' b!}.
std::string pictureOf(const XML_NODE2 *node);

// The same picture of a version-1 tree.
std::string legacyPictureOf(const XML_NODE *node);
// The legacy parser's tree of these exact bytes: its picture, or
// "(no root)" for the documented root with all fields NULL.
std::string legacyPicture(const std::string &document);

// How the document's bytes reach the parser.
enum class Form { kChar8, kUtf8, kUtf8Mark, kUtf16Le, kUtf16Be, kUtf16LeAsUtf8, kWide };

// The document's characters (given as UTF-8) in form; tag 1 takes them as
// Latin-1 and fails on anything above U+00FF.
std::string encodeAs(Form form, const std::string &utf8);
uint32_t tagOf(Form form);

struct Parsed {
  EFI_STATUS status;
  Tree root;
};

// Parses with the declaration <?xml version="1.0"?> put in front.
Parsed parse(const std::string &bodyUtf8, Form form = Form::kUtf8);
// Parses exactly these bytes (or wchar_t units, for kWide, from UTF-8).
Parsed parseRaw(const std::string &documentUtf8, Form form = Form::kUtf8);

}  // namespace kxtest
