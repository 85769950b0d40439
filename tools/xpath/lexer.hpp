// The tokens of an expression, told apart as the language says: after a
// token that can end an operand, '*' multiplies and and/or/div/mod are
// operators; a name before '(' is a function or a node type, before '::' an
// axis; any other name is a name test.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kx::tool::xpath {

enum class Tok {
  LParen,
  RParen,
  LBracket,
  RBracket,
  Dot,
  DotDot,
  At,
  Comma,
  ColonColon,
  NameTest,      // prefix (may be empty) and local ("*" for a wildcard)
  NodeType,      // local: comment, text, processing-instruction or node
  FunctionName,  // prefix and local
  AxisName,      // local
  Literal,       // text: between the quotes
  Number,        // text: the digits
  Variable,      // text: the name after '$'
  And,
  Or,
  Mod,
  Div,
  Multiply,
  Slash,
  SlashSlash,
  Pipe,
  Plus,
  Minus,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  End,
};

struct Token {
  Tok kind;
  std::size_t begin;  // bytes in the expression
  std::size_t end;
  std::string_view text;
  std::string_view prefix;
  std::string_view local;
};

// Throws Error at the first character that starts no token.
std::vector<Token> tokenize(std::string_view text);

// The character (from 1) at a byte of the expression.
std::size_t columnAt(std::string_view text, std::size_t byte);

}  // namespace kx::tool::xpath
