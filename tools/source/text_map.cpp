/*
 * Turns offsets in the text the library reads into offsets in the file and back, and carries
 * characters between the two encodings. The constructor settles the mode: with no converted input
 * the offsets differ by the mark's size alone, otherwise it converts the file piece by piece and
 * fills two parallel tables, which the lookups search. The map keeps views of both buffers, so
 * they must outlive it.
 */
#include "source/text_map.hpp"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "host/failure.hpp"
#include "xmlchars/xml_chars.hpp"

namespace kx::tool::source {

namespace {

struct CloseIconv {
  void operator()(void *descriptor) const { ::iconv_close(static_cast<iconv_t>(descriptor)); }
};
using Converter = std::unique_ptr<void, CloseIconv>;

Converter open(const std::string &to, const std::string &from) {
  const iconv_t descriptor = ::iconv_open(to.c_str(), from.c_str());
  // iconv_open reports failure as -1, not null, so this is tested before the handle gets an owner
  // that would close it.
  if (descriptor == reinterpret_cast<iconv_t>(-1))
    documentError("this system cannot convert between " + from + " and " + to);
  return Converter(descriptor);
}

// What one call of iconv makes of in, whole: false when it stops early.
bool convertWhole(const Converter &converter, std::string_view in, std::string &out) {
  auto *descriptor = static_cast<iconv_t>(converter.get());
  char *from = const_cast<char *>(in.data());
  std::size_t left = in.size();
  char buffer[64];
  char *put = buffer;
  std::size_t room = sizeof buffer;
  const std::size_t result = ::iconv(descriptor, &from, &left, &put, &room);
  // A cut-off character counts as failure. The call with nulls puts the descriptor back in its
  // initial state, so the next, longer try starts fresh.
  if (result == static_cast<std::size_t>(-1) || left != 0) {
    ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    return false;
  }
  out.assign(buffer, put);
  return true;
}

std::string named(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// The target name iconv is given: the file's encoding without a mark of
// its own, so that no converted piece carries one.
std::string withoutMark(const FileEncoding &encoding) {
  return encoding.name == "UTF-16" ? "UTF-16LE" : encoding.name;
}

}  // namespace

TextMap::TextMap(std::string_view text, std::string_view input, const FileEncoding &encoding,
                 const std::string &file)
    : text_(text), input_(input), encoding_(encoding) {
  // Static, because mark_ goes on viewing these bytes after the constructor returns.
  static constexpr std::string_view kMarks[] = {"", "\xEF\xBB\xBF"};
  if (input_.empty()) {
    mark_ = encoding.markSize == 3 ? kMarks[1] : kMarks[0];
    return;
  }
  mark_ = input_.substr(0, encoding.markSize);
  const Converter converter = open("UTF-8", withoutMark(encoding));
  std::size_t at = encoding.markSize, t = 0;
  std::string piece;
  while (at < input_.size()) {
    textAt_.push_back(t);
    inputAt_.push_back(at);
    // The shortest run of bytes that converts is taken as one character. In UTF-16LE the bytes 41
    // 00 fail at width 1 and give "A" at width 2, so the file offset moves by two and the text
    // offset by one.
    std::size_t width = 1;
    while (at + width <= input_.size() && !convertWhole(converter, input_.substr(at, width), piece))
      ++width;
    if (at + width > input_.size() || text_.substr(t, piece.size()) != piece)
      documentError(file + ": its characters cannot be mapped back to its bytes one by one");
    at += width;
    t += piece.size();
  }
  textAt_.push_back(t);
  inputAt_.push_back(at);
}

std::size_t TextMap::toInput(std::size_t textOffset) const {
  if (direct()) return textOffset + mark_.size();
  // An offset inside a character goes to the start of the next one. Offsets past the last row have
  // no entry and must not be passed.
  const auto found = std::lower_bound(textAt_.begin(), textAt_.end(), textOffset);
  return inputAt_[static_cast<std::size_t>(found - textAt_.begin())];
}

std::size_t TextMap::toText(std::size_t inputOffset) const {
  // An offset within the mark has no text and becomes 0; after a three-byte mark, 10 becomes 7.
  if (direct()) return inputOffset < mark_.size() ? 0 : inputOffset - mark_.size();
  const auto found = std::lower_bound(inputAt_.begin(), inputAt_.end(), inputOffset);
  return textAt_[static_cast<std::size_t>(found - inputAt_.begin())];
}

std::size_t TextMap::inputSize() const {
  return direct() ? mark_.size() + text_.size() : input_.size();
}

std::string_view TextMap::input(ByteSpan span) const {
  if (!direct()) return input_.substr(span.begin, span.size());
  const std::size_t begin = std::max(span.begin, mark_.size());
  return text_.substr(begin - mark_.size(), span.end - begin);
}

std::string_view TextMap::text(ByteSpan inputSpan) const {
  const ByteSpan t = toText(inputSpan);
  return text_.substr(t.begin, t.size());
}

std::string TextMap::encode(std::string_view utf8) const {
  // The whole text is checked before any of it is converted, so the loop below can rely on next
  // standing after a full character.
  for (std::size_t i = 0; i < utf8.size();) {
    if (xml::decodeUtf8(utf8, i) == xml::kNotUtf8)
      usageError("the text '" + std::string(utf8) + "' is not valid UTF-8");
  }
  if (encoding_.decoding == Decoding::Utf8) return std::string(utf8);
  const Converter converter = open(withoutMark(encoding_), "UTF-8");
  std::string out, piece;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t next = i;
    const char32_t c = xml::decodeUtf8(utf8, next);
    const std::size_t width = next - i;
    if (!convertWhole(converter, utf8.substr(i, width), piece) || (encoding_.ascii && c >= 0x80)) {
      usageError("the character " + named(c) + " cannot be written in " + encoding_.name +
                 ", the file's encoding");
    }
    out += piece;
    i += width;
  }
  return out;
}

std::string TextMap::utf8(std::string_view text) const {
  if (!eightBit()) return std::string(text);
  std::string out;
  for (const char b : text) {
    const auto c = static_cast<unsigned char>(b);
    if (c < 0x80) {
      out.push_back(b);
    } else {
      // The byte is the code point itself, so two bytes are enough to hold it: E9 becomes C3 A9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace kx::tool::source
