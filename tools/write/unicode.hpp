// Text conversions the tool needs at its edges: command-line arguments are
// UTF-8, wide documents and wide output are wchar_t (UTF-32 on Linux).
#pragma once

#include <string>
#include <string_view>

namespace kx::tool {

// Bad sequences become U+FFFD, so no input is ever refused here.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// Characters above U+00FF become '?', as the library narrows.
std::string latin1FromUtf8(std::string_view text);

// A file's bytes as characters, by its byte-order mark: UTF-32 or UTF-16 in
// either byte order, else UTF-8 (its own mark skipped).
std::wstring wideFromDocumentBytes(std::string_view bytes);

// UTF-32 little-endian bytes of the text.
std::string utf32leFromWide(std::wstring_view text);

}  // namespace kx::tool
