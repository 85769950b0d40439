/*
 * Widens a text with the library's own builder and copies the result into a std::wstring, so the
 * library's string is released before the caller sees the text.
 */
#include "host/library_text.hpp"

#include <cstdlib>
#include <memory>
#include <new>

#include "KestXMLDrv.h"

namespace kx::tool {

std::wstring libraryWideText(const Host &host, const std::string &text, bool utf8) {
  using Builder = XML_STRING *(*)(std::uint32_t, const char *, std::uint64_t);
  const auto build = reinterpret_cast<Builder>(host.exported(utf8 ? "xmlstringfromUtf8" : "xmlstringfromchar8"));
  // Looked up before the builder runs, so a missing release function is reported while there is
  // nothing to free.
  const auto release = reinterpret_cast<void (*)(XML_STRING *)>(host.exported("xmlstringfree"));
  const std::unique_ptr<XML_STRING, void (*)(XML_STRING *)> wide(
      build(XML_ENC_WCHAR, text.c_str(), text.size()), release);
  if (!wide) throw std::bad_alloc();
  return wide->Data ? std::wstring(static_cast<const wchar_t *>(wide->Data)) : std::wstring();
}

}  // namespace kx::tool
