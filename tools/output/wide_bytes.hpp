// wchar_t text (UTF-32 on Linux) as the bytes the tool writes: UTF-8 for
// standard output and for messages, UTF-32LE for a wide output file.
#pragma once

#include <string>
#include <string_view>

namespace kx::tool {

// A unit that is no character (a surrogate, or above U+10FFFF) becomes U+FFFD.
std::string utf8FromWide(std::wstring_view text);

// UTF-32 little-endian bytes of the text.
std::string utf32leFromWide(std::wstring_view text);

}  // namespace kx::tool
