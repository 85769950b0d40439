/*
 * Answers layout questions about a source text, so that added or removed elements can follow the
 * lines around them. The line queries scan the text afresh from the offset given, while the usual
 * line end is settled at construction and the indentation step on first request. The object holds
 * a reference to the source and a view of its text, so it must not outlive them.
 */
#include "edit/layout.hpp"

#include <map>

namespace kx::tool {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

Layout::Layout(const source::SourceDocument &source)
    : source_(source), text_(source.text().text()) {
  const std::size_t newline = text_.find('\n');
  // The first line end decides: in "a\r\nb" the newline is at 2 with "\r" before it, giving
  // "\r\n". Text without a newline gets "\n".
  lineEnd_ = newline != text_.npos && newline > 0 && text_[newline - 1] == '\r' ? "\r\n" : "\n";
}

std::string Layout::lineEndAt(std::size_t offset) const {
  const std::size_t newline = text_.find('\n', offset);
  if (newline == text_.npos) return lineEnd_;
  return newline > 0 && text_[newline - 1] == '\r' ? "\r\n" : "\n";
}

std::size_t Layout::lineStart(std::size_t offset) const {
  // Searching from offset - 1 keeps a newline at offset on the line it ends; offset 0 is handled
  // apart because the subtraction would wrap. In "ab\ncd", offset 4 finds the newline at 2 and
  // gives 3, while offset 2 gives 0.
  const std::size_t newline = offset == 0 ? text_.npos : text_.rfind('\n', offset - 1);
  return newline == text_.npos ? 0 : newline + 1;
}

bool Layout::startsLine(std::size_t offset) const {
  for (std::size_t i = lineStart(offset); i < offset; ++i) {
    if (!isBlank(text_[i])) return false;
  }
  return true;
}

std::size_t Layout::restOfLine(std::size_t offset) const {
  std::size_t i = offset;
  while (i < text_.size() && isBlank(text_[i])) ++i;
  if (i == text_.size()) return i;
  // "\r\n" is tested first so that it counts as one line end. For "<a/>  \r\n" and offset 4, the
  // blanks end at 6 and the result is 8.
  if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') return i + 2;
  if (text_[i] == '\n' || text_[i] == '\r') return i + 1;
  return std::string_view::npos;
}

std::string Layout::indentOf(std::size_t offset) const {
  std::size_t i = lineStart(offset);
  const std::size_t from = i;
  while (i < text_.size() && isBlank(text_[i])) ++i;
  return std::string(text_.substr(from, i - from));
}

const std::string &Layout::step() const {
  if (stepFound_) return step_;
  stepFound_ = true;
  std::map<std::string, std::size_t> counts;
  const auto &nodes = source_.nodes();
  const source::TextMap &map = source_.text();
  for (const source::NodeId id : source_.elements()) {
    const source::SourceNode &node = nodes[id];
    if (node.parent == 0) continue;
    const std::size_t at = map.toText(node.span.begin);
    const std::size_t parentAt = map.toText(nodes[node.parent].span.begin);
    // Indentation says something about nesting only when both tags begin lines, and different
    // ones.
    if (!startsLine(at) || !startsLine(parentAt) || lineStart(at) == lineStart(parentAt)) continue;
    const std::string inner = indentOf(at), outer = indentOf(parentAt);
    // The child's blanks must extend the parent's: two spaces inside none count as a step of two,
    // but a tab inside two spaces counts for nothing.
    if (inner.size() > outer.size() && inner.starts_with(outer))
      ++counts[inner.substr(outer.size())];
  }
  std::size_t best = 0;
  for (const auto &[step, count] : counts) {
    // The map is sorted and the comparison strict, so on a tie the first step in string order
    // wins: a tab before spaces, two spaces before four.
    if (count > best) {
      best = count;
      step_ = step;
    }
  }
  if (step_.empty()) step_ = "    ";
  return step_;
}

}  // namespace kx::tool
