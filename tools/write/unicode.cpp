/*
 * Converts between UTF-8, Latin-1, UTF-16, UTF-32 and wide strings, one wchar_t holding one whole
 * code point. Nothing is reported to the caller: a malformed UTF-8 sequence or a lone surrogate in
 * UTF-16 becomes U+FFFD, and what does not fit Latin-1 becomes '?'. Document bytes are sent by
 * their mark to one of three decoders, with UTF-8 as the fallback.
 */
#include "write/unicode.hpp"

#include <cstdint>

namespace kx::tool {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool startsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// One UTF-8 character from the front of text; a bad or overlong sequence is
// consumed up to the first byte that breaks it and reads as U+FFFD.
char32_t takeUtf8(std::string_view &text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  text.remove_prefix(1);
  if (lead < 0x80) return lead;
  // How many continuation bytes follow the lead; -1 marks a stray continuation byte. F8 and above
  // land on 2 here and are turned away by the next test.
  int more = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0 || lead >= 0xF8) return kReplacement;
  char32_t value = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    // The byte that breaks the sequence stays in text and starts the next character: E2 41 reads
    // as U+FFFD, then 'A'.
    if (text.empty() || (static_cast<unsigned char>(text[0]) & 0xC0) != 0x80) return kReplacement;
    value = value << 6 | (static_cast<unsigned char>(text[0]) & 0x3F);
    text.remove_prefix(1);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[more] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
    return kReplacement;
  }
  return value;
}

std::uint32_t unitAt(std::string_view bytes, std::size_t at, int width, bool bigEndian) {
  std::uint32_t unit = 0;
  for (int i = 0; i < width; ++i) {
    // The most significant byte is read first, so little-endian units are walked from their last
    // byte: 41 00 gives 0x0041.
    const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? i : width - 1 - i)]);
    unit = unit << 8 | byte;
  }
  return unit;
}

std::wstring wideFromUtf16(std::string_view bytes, bool bigEndian) {
  std::wstring out;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    std::uint32_t unit = unitAt(bytes, at, 2, bigEndian);
    if (unit >= 0xD800 && unit < 0xDC00 && at + 3 < bytes.size()) {
      const std::uint32_t low = unitAt(bytes, at + 2, 2, bigEndian);
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600. The low half is skipped
        // here, the high one by the loop.
        out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        at += 2;
        continue;
      }
    }
    out.push_back(unit >= 0xD800 && unit < 0xE000 ? kReplacement : static_cast<wchar_t>(unit));
  }
  return out;
}

std::wstring wideFromUtf32(std::string_view bytes, bool bigEndian) {
  std::wstring out;
  for (std::size_t at = 0; at + 3 < bytes.size(); at += 4) {
    out.push_back(static_cast<wchar_t>(unitAt(bytes, at, 4, bigEndian)));
  }
  return out;
}

}  // namespace

std::wstring wideFromUtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  while (!text.empty()) out.push_back(static_cast<wchar_t>(takeUtf8(text)));
  return out;
}

std::string utf8FromWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wide : text) {
    auto c = static_cast<char32_t>(wide);
    // Surrogates and values past U+10FFFF have no UTF-8 form; a negative wchar_t turns into a
    // large value by the cast and is caught too.
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = kReplacement;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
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

std::string latin1FromUtf8(std::string_view text) {
  std::string out;
  for (wchar_t c : wideFromUtf8(text)) out.push_back(c > 0xFF ? '?' : static_cast<char>(c));
  return out;
}

std::wstring wideFromDocumentBytes(std::string_view bytes) {
  using namespace std::literals;
  // UTF-32LE's mark begins with UTF-16LE's, so the longer one is tried first. The sv suffix keeps
  // the zero bytes, at which a plain literal would end.
  if (startsWith(bytes, "\xFF\xFE\0\0"sv)) return wideFromUtf32(bytes.substr(4), false);
  if (startsWith(bytes, "\0\0\xFE\xFF"sv)) return wideFromUtf32(bytes.substr(4), true);
  if (startsWith(bytes, "\xFF\xFE"sv)) return wideFromUtf16(bytes.substr(2), false);
  if (startsWith(bytes, "\xFE\xFF"sv)) return wideFromUtf16(bytes.substr(2), true);
  if (startsWith(bytes, "\xEF\xBB\xBF"sv)) bytes.remove_prefix(3);
  return wideFromUtf8(bytes);
}

std::string utf32leFromWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size() * 4);
  for (wchar_t wide : text) {
    const auto unit = static_cast<std::uint32_t>(wide);
    // Shifting fixes the byte order whatever the host's: U+1F600 gives 00 F6 01 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(unit >> shift));
  }
  return out;
}

}  // namespace kx::tool
