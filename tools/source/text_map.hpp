// A file's bytes beside the text the library reads of them (its characters
// in UTF-8, or its own 8-bit bytes for ISO-8859-1 and US-ASCII), and the
// offsets of one in the other. The text is the file's bytes after their
// byte-order mark unless the encoding had to be converted; then a table of
// character boundaries maps the two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "read/encoding.hpp"

namespace kx::tool::source {

struct ByteSpan {
  std::size_t begin = 0, end = 0;
  std::size_t size() const { return end - begin; }
  bool empty() const { return begin == end; }
};

class TextMap {
 public:
  TextMap() = default;
  // text is the file's characters as read (without a declaration the tool
  // put in front); input the file's bytes when they were converted, else
  // empty. Builds the table of a converted file: throws a Failure naming
  // file when its bytes do not convert one character at a time.
  TextMap(std::string_view text, std::string_view input, const FileEncoding &encoding,
          const std::string &file);

  const FileEncoding &encoding() const { return encoding_; }
  // Whether the text is the file's bytes (after the mark).
  bool direct() const { return input_.empty(); }
  std::string_view text() const { return text_; }
  std::string_view mark() const { return mark_; }

  // The file offset of a text offset at a character boundary, and back.
  std::size_t toInput(std::size_t textOffset) const;
  std::size_t toText(std::size_t inputOffset) const;
  ByteSpan toInput(ByteSpan textSpan) const {
    return {toInput(textSpan.begin), toInput(textSpan.end)};
  }
  ByteSpan toText(ByteSpan inputSpan) const {
    return {toText(inputSpan.begin), toText(inputSpan.end)};
  }

  // The file's bytes of a span (after the mark).
  std::string_view input(ByteSpan span) const;
  // A file span's characters in the text's form.
  std::string_view text(ByteSpan inputSpan) const;
  std::size_t inputSize() const;

  // UTF-8 (the command line's text) in the file's encoding. Throws a usage
  // Failure naming the first character the encoding cannot hold.
  std::string encode(std::string_view utf8) const;
  // The text's characters as UTF-8 (they are, unless the text is 8-bit).
  std::string utf8(std::string_view text) const;
  // The text form of UTF-8: the same, or its 8-bit bytes.
  bool eightBit() const { return encoding_.decoding == Decoding::EightBit; }

 private:
  std::string_view text_, input_, mark_;
  FileEncoding encoding_;
  // A converted file: offsets of each character's start, in both, and the
  // two ends.
  std::vector<std::size_t> textAt_, inputAt_;
};

}  // namespace kx::tool::source
