/*
 * Turns wide text into bytes one unit at a time: the UTF-8 form replaces units that are no
 * character, the UTF-32LE form writes each value unchanged.
 */
#include "output/wide_bytes.hpp"

#include <cstdint>

namespace kx::tool {

std::string utf8FromWide(std::wstring_view text) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(text.size());
  for (wchar_t wide : text) {
    // A negative wchar_t becomes a large value here, so the upper bound below catches it too.
    auto c = static_cast<char32_t>(wide);
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = kReplacement;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // U+00E9 gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string utf32leFromWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size() * 4);
  for (wchar_t wide : text) {
    const auto unit = static_cast<std::uint32_t>(wide);
    // Shifting puts the lowest byte first whatever the host's byte order: U+20AC becomes AC 20 00
    // 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(unit >> shift));
  }
  return out;
}

}  // namespace kx::tool
