/*
 * Turns the text of a path into steps and what the last one selects, in one pass from left to
 * right. PathReader holds a single index into the text: take moves it past a token or leaves it
 * alone, and name, predicate and quoted move it past what they accept. Any failure ends in a usage
 * error, so a half-read Path is never returned.
 */
#include "nodes/path.hpp"

#include <limits>

#include "host/failure.hpp"

namespace kx::tool {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameStart(char c) {
  // The colon keeps a prefixed name such as p:x in one piece. The cast matters where char is
  // signed: bytes from 0x80 up would compare as negative.
  return isAsciiLetter(c) || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}
bool isNameChar(char c) { return isNameStart(c) || isDigit(c) || c == '-' || c == '.'; }

class PathReader {
 public:
  explicit PathReader(std::string_view given)
      : given_(given), implied_(given.starts_with('/') ? "" : "//") {
    // With the prefix in place b[2] is read exactly as //b[2], and read needs no case for a
    // relative path.
    text_ = std::string(implied_) + std::string(given);
  }

  Path read() {
    Path path;
    path.text = std::string(given_);
    if (given_.empty()) fail("the path is empty");
    while (!atEnd()) {
      Axis axis;
      // The longer token goes first, as '/' would also match the start of '//'.
      if (take("//")) {
        axis = Axis::Descendant;
      } else if (take("/")) {
        axis = Axis::Child;
      } else {
        fail("expected '/' or '//' before the next step");
      }
      if (atEnd()) fail("a step is missing after '/'");
      if (take("@")) {
        path.selects = Selects::Attribute;
        path.attribute = name("an attribute name after '@'");
        last(path, axis, "@" + path.attribute);
        break;
      }
      // Tried before a name, which would take the letters of text and stop at the parenthesis.
      if (take("text()")) {
        path.selects = Selects::Text;
        last(path, axis, "text()");
        break;
      }
      // Predicates keep their written order because it changes the result: b[@x][2] is the second
      // b that has x, b[2][@x] the second b if it has x.
      Step step{axis, std::nullopt, {}};
      if (!take("*")) step.name = name("a name, '*', '@' or text()");
      while (take("[")) step.predicates.push_back(predicate());
      path.steps.push_back(std::move(step));
    }
    return path;
  }

 private:
  bool atEnd() const { return at_ == text_.size(); }
  bool take(std::string_view token) {
    if (std::string_view(text_).substr(at_).starts_with(token)) {
      at_ += token.size();
      return true;
    }
    return false;
  }

  // Characters, not bytes, counted in the path as given.
  std::size_t column() const {
    // Starts after the implied '//', which the user never typed, and skips UTF-8 continuation
    // bytes. For b[0] the index is 4 in //b[0], reported as character 3.
    const std::size_t from = implied_.size();
    std::size_t count = 1;
    for (std::size_t i = from; i < at_ && i < text_.size(); ++i) {
      count += (static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80;
    }
    return at_ < from ? 1 : count;
  }

  [[noreturn]] void fail(const std::string &what) const {
    usageError("malformed path '" + std::string(given_) + "' at character " +
               std::to_string(column()) + ": " + what);
  }

  std::string name(const char *expected) {
    if (atEnd() || !isNameStart(text_[at_])) fail(std::string("expected ") + expected);
    const std::size_t start = at_;
    while (!atEnd() && isNameChar(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

  // @a and text() end a path; //@a looks at every element from the context on.
  void last(Path &path, Axis axis, const std::string &what) {
    if (!atEnd()) fail(what + " must be the last step");
    // The extra step lets /a//@x take in a itself as well as what lies below it; /a/@x adds none
    // and stays with a.
    if (axis == Axis::Descendant) path.steps.push_back({Axis::DescendantOrSelf, std::nullopt, {}});
  }

  Predicate predicate() {
    Predicate predicate{Predicate::Kind::Position, 0, {}, {}};
    if (!atEnd() && isDigit(text_[at_])) {
      const std::size_t start = at_;
      std::size_t value = 0;
      for (; !atEnd() && isDigit(text_[at_]); ++at_) {
        const std::size_t digit = static_cast<std::size_t>(text_[at_] - '0');
        // Tested before multiplying, so value * 10 + digit cannot wrap. The index goes back to the
        // first digit so that the error points at the number's start.
        if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) {
          at_ = start;
          fail("the position is too large");
        }
        value = value * 10 + digit;
      }
      if (value == 0) {
        at_ = start;
        fail("positions count from 1");
      }
      predicate.position = value;
    } else if (take("last()")) {
      predicate.kind = Predicate::Kind::Last;
    } else if (take("@")) {
      predicate.kind = Predicate::Kind::HasAttribute;
      predicate.attribute = name("an attribute name after '@'");
      if (take("=")) {
        predicate.kind = Predicate::Kind::AttributeEquals;
        predicate.value = quoted();
      }
    } else {
      fail("expected a position, last() or '@' after '['");
    }
    if (!take("]")) fail("expected ']'");
    return predicate;
  }

  // There is no escape: the value runs to the next quote of the opening kind, so it may hold the
  // other quote, ']' or '/', or be empty.
  std::string quoted() {
    if (atEnd() || (text_[at_] != '\'' && text_[at_] != '"'))
      fail("expected a value in quotes after '='");
    const char quote = text_[at_];
    const std::size_t close = text_.find(quote, at_ + 1);
    if (close == std::string::npos) fail(std::string("the value has no closing ") + quote);
    std::string value = text_.substr(at_ + 1, close - at_ - 1);
    at_ = close + 1;
    return value;
  }

  std::string_view given_;
  std::string_view implied_;
  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace

// Uses the same character tests as PathReader::name, so a name accepted here is also read whole
// inside a path.
bool isXmlName(std::string_view name) {
  if (name.empty() || !isNameStart(name[0])) return false;
  for (char c : name) {
    if (!isNameChar(c)) return false;
  }
  return true;
}

Path parsePath(std::string_view text) { return PathReader(text).read(); }

Path withAttribute(Path path, std::string_view attribute) {
  if (path.selects != Selects::Elements) {
    usageError("the path '" + path.text + "' already ends in " +
               (path.selects == Selects::Text ? "text()" : "@" + path.attribute) +
               "; give ATTR only after a path to elements");
  }
  if (!isXmlName(attribute))
    usageError("'" + std::string(attribute) + "' is not an attribute name");
  path.selects = Selects::Attribute;
  path.attribute = std::string(attribute);
  // The text grows with the selection, so b with x becomes b/@x, which parsePath would read to the
  // same steps.
  path.text += "/@" + path.attribute;
  return path;
}

}  // namespace kx::tool
