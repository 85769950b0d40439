// The file's layout, as an added element follows it: its line end, the
// indentation of a line, and the step by which nested start tags indent.
// Offsets are into the text the library reads (ASCII-compatible).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "source/source_document.hpp"

namespace kx::tool {

class Layout {
 public:
  explicit Layout(const source::SourceDocument &source);

  const std::string &lineEnd() const { return lineEnd_; }
  // The line end of the line holding offset (the file's for its last line).
  std::string lineEndAt(std::size_t offset) const;
  // Where the line holding offset begins.
  std::size_t lineStart(std::size_t offset) const;
  // Whether only blanks (spaces, tabs) stand before offset on its line.
  bool startsLine(std::size_t offset) const;
  // Where the line holding offset ends, after its line end, when only
  // blanks follow offset on it; npos otherwise.
  std::size_t restOfLine(std::size_t offset) const;
  // The blanks the line holding offset begins with.
  std::string indentOf(std::size_t offset) const;
  // The most common step between the indentations of nested start tags
  // that begin their lines; four spaces when there are none. Found once.
  const std::string &step() const;

 private:
  const source::SourceDocument &source_;
  std::string_view text_;
  std::string lineEnd_;
  mutable std::string step_;
  mutable bool stepFound_ = false;
};

}  // namespace kx::tool
