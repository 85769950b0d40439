// The well-formedness checker of XML 1.0 (fifth edition), as a processor
// that reads no external entity judges a document: every production and
// well-formedness constraint that holds without the external subset or
// external entities. It reads the document's characters as UTF-8 (the file's
// own text, or its characters converted) once from start to end, with no
// recursion and no stack that follows the input; each internal entity's
// replacement text is checked once where it is first referenced.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::tool::xmlcheck {

// The first thing that makes a text not well-formed: where (a byte offset in
// the text checked; a fault inside an entity's replacement text is placed at
// the reference in the document), what, and the rule it breaks in words.
struct Violation {
  std::size_t offset = 0;
  std::string message;
  std::string rule;
};

// What a whole-document write of a well-formed document cares about, seen
// on the way through the document's own text.
struct Shape {
  std::size_t comments = 0, instructions = 0;  // inside the root element
  // Something the write may refuse or the library read otherwise: text beside
  // child elements, an attribute named CMTNODE, "<!--" inside a CDATA
  // section, a processing instruction, an attribute value or a literal of
  // the internal subset, a ']' inside the internal subset.
  bool doubtful = false;
};

struct TextOptions {
  // Asked with the name the XML declaration gives: why the file cannot be
  // in that encoding, or nothing when it can.
  std::function<std::optional<std::string>(std::string_view)> encodingAgrees;
  // Told now and then that the text before the offset is read again only
  // to place a fault (a mapped file may let those pages go).
  std::function<void(std::size_t)> passed;
  // Set when the text stops short of the file because the bytes after it
  // are no characters of its encoding: the fault reported once the checker
  // reaches the end of the text with nothing wrong before it.
  std::optional<Violation> cut;
  // Filled in when the text is well-formed.
  Shape *shape = nullptr;
};

std::optional<Violation> checkText(std::string_view utf8, const TextOptions &options = {});

// What an internal subset declares that reading the document's values
// needs, as the checker read it: the first declaration of a name binds, and
// nothing declared after a parameter-entity reference it did not read counts.
struct Subset {
  // A stretch of an entity's replacement text read in place of a reference:
  // its characters (references to characters and to the predefined entities
  // decoded; in an attribute value, white space made spaces), then, when
  // `reference` is not empty, a reference to another general entity, left
  // for the reader to expand or keep.
  struct Piece {
    std::string characters;
    std::string reference;
  };
  // An internal general entity's replacement text as read in content (its
  // character data and CDATA sections; tags, comments and instructions give
  // nothing) and in an attribute value; none where it cannot stand.
  struct Entity {
    std::optional<std::vector<Piece>> content, value;
  };
  enum class Type { Cdata, Id, Tokens };  // Tokens: any other type, normalised as tokens
  std::map<std::string, Entity, std::less<>> entities;
  // By element name, then attribute name.
  std::map<std::string, std::map<std::string, Type, std::less<>>, std::less<>> attributes;
};

// Reads a document type declaration (the text begins with "<!DOCTYPE"; what
// follows its '>' is not looked at). Fills subset when the declaration is
// well-formed; else the first fault.
std::optional<Violation> readSubset(std::string_view utf8, Subset &subset);

}  // namespace kx::tool::xmlcheck
