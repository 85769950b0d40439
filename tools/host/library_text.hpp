// wchar_t text made by the library's own builders, so that the tool widens
// a document exactly as the library widens UTF-8 and 8-bit text.
#pragma once

#include <string>

#include "host/host.hpp"

namespace kx::tool {

// text is UTF-8, or 8-bit text when utf8 is false. Throws std::bad_alloc
// when the library runs out of memory.
std::wstring libraryWideText(const Host &host, const std::string &text, bool utf8);

}  // namespace kx::tool
