// Location paths: the abbreviated form of /a/b, //b, *, [n], [last()], [@a], [@a='v'],
// and a last step @a or text(). Read once from the command line; a
// malformed path is a usage error that says where it breaks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::tool {

// How a step reaches its elements from the ones before it. DescendantOrSelf
// never comes from the text: it stands for the elements a trailing //@a or
// //text() looks at.
enum class Axis { Child, Descendant, DescendantOrSelf };

struct Predicate {
  enum class Kind { Position, Last, HasAttribute, AttributeEquals };
  Kind kind;
  std::size_t position = 0;  // 1-based, among the siblings that passed so far
  std::string attribute;
  std::string value;
};

struct Step {
  Axis axis;
  std::optional<std::string> name;  // none: '*'
  std::vector<Predicate> predicates;
};

enum class Selects { Elements, Attribute, Text };

struct Path {
  std::string text;  // as the user wrote it
  std::vector<Step> steps;
  Selects selects = Selects::Elements;
  std::string attribute;  // when Selects::Attribute
};

// A path that does not begin with '/' is looked for anywhere: NAME is //NAME.
Path parsePath(std::string_view text);

// The old form "NAME ATTR": the attribute ATTR of the elements PATH selects.
Path withAttribute(Path path, std::string_view attribute);

// A name the path syntax reads and the library writes back as it stands:
// a letter, '_' or ':' (or any non-ASCII character) first, then those,
// digits, '-' and '.'.
bool isXmlName(std::string_view name);

}  // namespace kx::tool
