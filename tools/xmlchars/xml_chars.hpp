// The character and name classes of XML 1.0 (fifth edition), and the UTF-8
// decoding they are read through (and its encoding). One home for every check the tool makes
// of a character or a name: the values and names a command line gives, and
// the well-formedness checker.
#pragma once

#include <cstddef>
#include <string_view>

namespace kx::tool::xml {

// Char: the characters a document may hold.
constexpr bool isChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// S: the four white-space characters.
constexpr bool isSpace(char32_t c) { return c == 0x20 || c == 0x9 || c == 0xD || c == 0xA; }

// NameStartChar.
constexpr bool isNameStartChar(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' || c == '_';
  }
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

// NameChar.
constexpr bool isNameChar(char32_t c) {
  if (c < 0x80) {
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
  }
  return isNameStartChar(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

// PubidChar.
constexpr bool isPubidChar(char32_t c) {
  if (c == 0x20 || c == 0xD || c == 0xA) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c < 0x80 && std::string_view("-'()+,./:=?;!*#@$_%").find(static_cast<char>(c)) !=
                         std::string_view::npos;
}

// What decodeUtf8 gives for bytes that are no UTF-8 sequence (a stray or
// missing continuation byte, an overlong form, a surrogate, a value above
// U+10FFFF); it is no character of any class above.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The character that starts at text[at], moving at past it; on bytes that
// are not UTF-8, kNotUtf8 with at moved past the first byte only.
constexpr char32_t decodeUtf8(std::string_view text, std::size_t &at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length;
  char32_t c, least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    ++at;
    return kNotUtf8;
  }
  if (text.size() - at < length) {
    ++at;
    return kNotUtf8;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return kNotUtf8;
    }
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return kNotUtf8;
  }
  at += length;
  return c;
}

// Appends the UTF-8 form of a character (at most U+10FFFF) to out.
template <class String>
constexpr void encodeUtf8(char32_t c, String &out) {
  using Unit = typename String::value_type;
  if (c < 0x80) {
    out.push_back(static_cast<Unit>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<Unit>(0xC0 | (c >> 6)));
    out.push_back(static_cast<Unit>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<Unit>(0xE0 | (c >> 12)));
    out.push_back(static_cast<Unit>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<Unit>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<Unit>(0xF0 | (c >> 18)));
    out.push_back(static_cast<Unit>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<Unit>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<Unit>(0x80 | (c & 0x3F)));
  }
}

// Name: a NameStartChar, then NameChars, in UTF-8.
constexpr bool isName(std::string_view utf8) {
  if (utf8.empty()) return false;
  std::size_t at = 0;
  if (!isNameStartChar(decodeUtf8(utf8, at))) return false;
  while (at < utf8.size()) {
    if (!isNameChar(decodeUtf8(utf8, at))) return false;
  }
  return true;
}

// NCName: a Name without a colon.
constexpr bool isNCName(std::string_view utf8) {
  return isName(utf8) && utf8.find(':') == std::string_view::npos;
}

// QName: an NCName, or two joined by one colon.
constexpr bool isQName(std::string_view utf8) {
  const std::size_t colon = utf8.find(':');
  if (colon == std::string_view::npos) return isNCName(utf8);
  return isNCName(utf8.substr(0, colon)) && isNCName(utf8.substr(colon + 1));
}

}  // namespace kx::tool::xml
