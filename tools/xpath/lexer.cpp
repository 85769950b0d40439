/*
 * Cuts the expression's text into tokens in one pass from left to right and ends the list with an
 * End token. For each token run() skips white space and looks at the token before to tell whether
 * an operand has just ended; next() needs that to read '*' and names. The helpers move at_ past
 * what they read, and run() then fills in begin and end. Tokens hold views, not copies, so the
 * text must outlive them. The first character that fits no token ends the pass with an Error
 * carrying a column.
 */
#include "xpath/lexer.hpp"

#include <string>

#include "xmlchars/xml_chars.hpp"
#include "xpath/expression.hpp"

namespace kx::tool::xpath {

namespace {

// Leans on the order of Tok: everything from And to Ge counts, '/', '//' and '|' included. An
// enumerator put inside that range becomes an operator, after which '*' is a wildcard.
bool isOperator(Tok kind) { return kind >= Tok::And && kind <= Tok::Ge; }

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  std::vector<Token> run() {
    std::vector<Token> tokens;
    for (;;) {
      skipSpace();
      const std::size_t begin = at_;
      if (at_ == text_.size()) {
        tokens.push_back({Tok::End, begin, begin, {}, {}, {}});
        return tokens;
      }
      // An operand ended just before: '*' and the operator names are operators.
      const bool afterOperand =
          !tokens.empty() && !isOperator(tokens.back().kind) && tokens.back().kind != Tok::At &&
          tokens.back().kind != Tok::ColonColon && tokens.back().kind != Tok::LParen &&
          tokens.back().kind != Tok::LBracket && tokens.back().kind != Tok::Comma;
      // In '* * *' the first has no token before it and is a name test, the second follows an
      // operand and multiplies, the third follows an operator and is a name test again.
      Token token = next(afterOperand);
      token.begin = begin;
      token.end = at_;
      // An empty literal must keep its empty text; without the kind test '' would get its two
      // quotes as text.
      if (token.kind != Tok::Literal && token.text.empty())
        token.text = text_.substr(begin, at_ - begin);
      tokens.push_back(token);
    }
  }

 private:
  Token next(bool afterOperand) {
    const char c = text_[at_];
    const auto single = [&](Tok kind, std::size_t length = 1) {
      at_ += length;
      return Token{kind, 0, 0, {}, {}, {}};
    };
    switch (c) {
      case '(':
        return single(Tok::LParen);
      case ')':
        return single(Tok::RParen);
      case '[':
        return single(Tok::LBracket);
      case ']':
        return single(Tok::RBracket);
      case '@':
        return single(Tok::At);
      case ',':
        return single(Tok::Comma);
      case '|':
        return single(Tok::Pipe);
      case '+':
        return single(Tok::Plus);
      case '-':
        return single(Tok::Minus);
      case '=':
        return single(Tok::Eq);
      case '/':
        return peekIs(1, '/') ? single(Tok::SlashSlash, 2) : single(Tok::Slash);
      case '<':
        return peekIs(1, '=') ? single(Tok::Le, 2) : single(Tok::Lt);
      case '>':
        return peekIs(1, '=') ? single(Tok::Ge, 2) : single(Tok::Gt);
      case '!':
        if (peekIs(1, '=')) return single(Tok::Ne, 2);
        fail("'!' stands only in '!='");
      case ':':
        if (peekIs(1, ':')) return single(Tok::ColonColon, 2);
        fail("a ':' stands only between a prefix and a name, or in '::'");
      case '*':
        return afterOperand ? single(Tok::Multiply) : nameTest({}, "*");
      case '"':
      case '\'':
        return literal(c);
      case '$':
        return variable();
      case '.':
        if (peekIs(1, '.')) return single(Tok::DotDot, 2);
        // '.5' is a number, and a '.' with no digit after it is the context node.
        if (at_ + 1 < text_.size() && isDigit(text_[at_ + 1])) return number();
        return single(Tok::Dot);
      default:
        break;
    }
    if (isDigit(c)) return number();
    if (startsName()) return name(afterOperand);
    fail("no expression has this character here");
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  bool peekIs(std::size_t ahead, char c) const {
    return at_ + ahead < text_.size() && text_[at_ + ahead] == c;
  }

  void skipSpace() {
    while (at_ < text_.size() && xml::isSpace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }

  // The next character decoded, without moving.
  char32_t peekChar(std::size_t from) const {
    if (from >= text_.size()) return 0;
    return xml::decodeUtf8(text_, from);
  }
  bool startsName() const {
    const char32_t c = peekChar(at_);
    // XML lets a name start with ':', but here it divides prefix from name.
    return c != ':' && xml::isNameStartChar(c);
  }

  // The caller has checked startsName(), so the first character is taken untested. Later ones are
  // decoded through a copy of at_, which leaves the character that ends the name unread.
  std::string_view ncname() {
    const std::size_t begin = at_;
    xml::decodeUtf8(text_, at_);
    while (at_ < text_.size()) {
      std::size_t after = at_;
      const char32_t c = xml::decodeUtf8(text_, after);
      if (c == ':' || !xml::isNameChar(c)) break;
      at_ = after;
    }
    return text_.substr(begin, at_ - begin);
  }

  Token nameTest(std::string_view prefix, std::string_view local) {
    if (local == "*") ++at_;
    return Token{Tok::NameTest, 0, 0, {}, prefix, local};
  }

  Token name(bool afterOperand) {
    const std::size_t begin = at_;
    std::string_view prefix, local = ncname();
    // A single ':' joins a prefix to a name; in 'child::a' the '::' is left for the next token.
    if (peekIs(0, ':') && !peekIs(1, ':')) {
      ++at_;
      if (peekIs(0, '*')) {
        if (afterOperand) fail("expected an operator");
        return nameTest(local, "*");
      }
      if (!startsName()) fail("expected a name after the prefix's ':'");
      prefix = local;
      local = ncname();
    }
    if (afterOperand) {
      const Tok kind = local == "and"   ? Tok::And
                       : local == "or"  ? Tok::Or
                       : local == "mod" ? Tok::Mod
                       : local == "div" ? Tok::Div
                                        : Tok::End;
      if (kind == Tok::End || !prefix.empty()) {
        // Moves back so that the column is the name's start: 'a b' fails at column 3.
        at_ = begin;
        fail("expected an operator");
      }
      return Token{kind, 0, 0, {}, {}, local};
    }
    // Looks past white space without moving at_, so the token still ends with its name in 'count
    // (a)'.
    std::size_t ahead = at_;
    while (ahead < text_.size() && xml::isSpace(static_cast<unsigned char>(text_[ahead]))) ++ahead;
    if (ahead < text_.size() && text_[ahead] == '(') {
      const bool nodeType =
          prefix.empty() && (local == "comment" || local == "text" ||
                             local == "processing-instruction" || local == "node");
      return Token{nodeType ? Tok::NodeType : Tok::FunctionName, 0, 0, {}, prefix, local};
    }
    if (ahead + 1 < text_.size() && text_[ahead] == ':' && text_[ahead + 1] == ':') {
      if (!prefix.empty()) {
        at_ = begin;
        fail("an axis name has no prefix");
      }
      return Token{Tok::AxisName, 0, 0, {}, {}, local};
    }
    return Token{Tok::NameTest, 0, 0, {}, prefix, local};
  }

  Token literal(char quote) {
    // Only the same quote closes it, and there are no escapes: "it's" is one literal.
    const std::size_t close = text_.find(quote, at_ + 1);
    if (close == std::string_view::npos) fail(std::string("the literal has no closing ") + quote);
    const std::string_view inside = text_.substr(at_ + 1, close - at_ - 1);
    at_ = close + 1;
    return Token{Tok::Literal, 0, 0, inside, {}, {}};
  }

  Token number() {
    // Digits may be missing on one side of the '.': '5.' and '.5' are both numbers.
    const std::size_t begin = at_;
    while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
    if (peekIs(0, '.')) {
      ++at_;
      while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
    }
    return Token{Tok::Number, 0, 0, text_.substr(begin, at_ - begin), {}, {}};
  }

  Token variable() {
    ++at_;
    if (!startsName()) fail("expected a variable's name after '$'");
    // begin is past the '$', so text is the bare name while the token's own span still covers the
    // '$'.
    const std::size_t begin = at_;
    ncname();
    if (peekIs(0, ':') && !peekIs(1, ':')) {
      ++at_;
      if (!startsName()) fail("expected a name after the prefix's ':'");
      ncname();
    }
    return Token{Tok::Variable, 0, 0, text_.substr(begin, at_ - begin), {}, {}};
  }

  [[noreturn]] void fail(const std::string &what) const { throw Error(what, columnAt(text_, at_)); }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<Token> tokenize(std::string_view text) { return Lexer(text).run(); }

std::size_t columnAt(std::string_view text, std::size_t byte) {
  std::size_t column = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    // Counts the bytes that start a UTF-8 character and skips continuation bytes (10xxxxxx): in
    // 'é=' the '=' is at byte 2 and so in column 2, not 3.
    column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  }
  return column;
}

}  // namespace kx::tool::xpath
