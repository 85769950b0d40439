#include "nodes/values.hpp"

#include <string>

#include "host/failure.hpp"
#include "nodes/path.hpp"

namespace kx::tool {

bool beginsReference(std::string_view text) {
  const std::size_t end = text.find(';');
  if (end == std::string_view::npos) return false;
  const std::string_view inside = text.substr(1, end - 1);
  if (inside.starts_with("#x")) {
    return inside.size() > 2 &&
           inside.substr(2).find_first_not_of("0123456789abcdefABCDEF") == inside.npos;
  }
  if (inside.starts_with('#')) {
    return inside.size() > 1 && inside.substr(1).find_first_not_of("0123456789") == inside.npos;
  }
  return isXmlName(inside);
}

namespace {

template <class Unit>
bool holdsText(const Unit *text) {
  for (; *text; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return true;
  }
  return false;
}

}  // namespace

void checkAttributeValue(std::string_view value) {
  const auto refuse = [&](const std::string &why) {
    usageError("the attribute value '" + std::string(value) + "' " + why +
               "; the value is written as it stands, so write references: &lt; for <, &amp; for &, "
               "&quot; for \"");
  };
  if (value.find('<') != value.npos) refuse("holds '<'");
  for (std::size_t at = value.find('&'); at != value.npos; at = value.find('&', at + 1)) {
    if (!beginsReference(value.substr(at))) refuse("holds an '&' that begins no reference");
  }
  if (value.find('"') != value.npos && value.find('\'') != value.npos)
    refuse("holds both ' and \"");
}

void checkAttributeName(std::string_view name) {
  if (name == "CMTNODE") {
    usageError(
        "an attribute named CMTNODE is the comment marker: the element would be written "
        "commented out instead; use the comment command");
  }
}

void checkElementName(std::string_view name) {
  if (!isXmlName(name)) usageError("'" + std::string(name) + "' is not an element name");
}

bool holdsText(const XML_STRING *content) {
  if (!content || !content->Data) return false;
  if (content->Encoding == XML_ENC_WCHAR)
    return holdsText(static_cast<const wchar_t *>(content->Data));
  return holdsText(static_cast<const char *>(content->Data));
}

bool holdsText(const char *content) { return content && holdsText<char>(content); }

}  // namespace kx::tool
