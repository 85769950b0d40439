// Hand-built version-2 trees for tests, in any of the three encodings, made
// independently of the library's own string builders.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KestXMLDrv.h"

namespace kxtest {

// A new XML_STRING of tag 1, 2 or 4 holding text (tag 1 keeps the low 8
// bits); an empty tag-2 text is a record without data, as the library makes it.
XML_STRING *makeString(uint32_t tag, std::u32string_view text);
// The characters of a string, read by its own tag (NULL Data is empty).
std::u32string readString(const XML_STRING *s);
// The units of a string as they are stored: bytes for tags 1 and 2, one
// char32_t per wchar_t for tag 4.
std::u32string unitsOf(const XML_STRING *s);
std::string bytesOf(const XML_STRING *s);

struct Element {
  std::u32string name;
  std::optional<std::u32string> content = {};
  std::vector<std::pair<std::u32string, std::u32string>> attributes = {};
  std::vector<Element> children = {};
};

struct TreeDeleter {
  void operator()(XML_NODE2 *n) const { FreeXMLData2(nullptr, n); }
};
using Tree = std::unique_ptr<XML_NODE2, TreeDeleter>;

struct StringDeleter {
  void operator()(XML_STRING *s) const { xmlstringfree(s); }
};
using String = std::unique_ptr<XML_STRING, StringDeleter>;

// The element as a tree of tag, with Parent and Prev set as the parser sets them.
Tree build(const Element &e, uint32_t tag);

// A root config with an attribute id="1" and two children: name with the
// content box, and debug with neither content nor children.
Element configExample();

inline const uint32_t kTextTags[] = {XML_ENC_CHAR8, XML_ENC_UTF8, XML_ENC_WCHAR};

}  // namespace kxtest
