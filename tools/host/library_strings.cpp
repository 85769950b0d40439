#include "host/library_strings.hpp"

#include <new>

namespace kx::tool {

LibraryStrings::String LibraryStrings::make(std::uint32_t tag, const std::string &text,
                                            bool utf8) const {
  // Some conversions read up to the zero byte whatever the length says, so
  // the text goes in terminated.
  XML_STRING *made = (utf8 ? fromUtf8_ : fromChar8_)(tag, text.c_str(), text.size());
  if (!made) throw std::bad_alloc();
  return String(made, Free{release_});
}

std::wstring LibraryStrings::wide(const std::string &text, bool utf8) const {
  const String made = make(XML_ENC_WCHAR, text, utf8);
  return made->Data ? std::wstring(static_cast<const wchar_t *>(made->Data)) : std::wstring();
}

}  // namespace kx::tool
