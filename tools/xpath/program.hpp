// A read expression: a flat list of nodes that refer to each other by
// index, the top one last read. Chains of one operator (a or b or c,
// a + b - c) are one node, so a long chain nests no deeper than one term.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xpath/value.hpp"

namespace kx::tool::xpath {

enum class Axis : std::uint8_t {
  Ancestor,
  AncestorOrSelf,
  Attribute,
  Child,
  Descendant,
  DescendantOrSelf,
  Following,
  FollowingSibling,
  Namespace,
  Parent,
  Preceding,
  PrecedingSibling,
  Self,
};

// Where position 1 is the node nearest the context node, before it.
constexpr bool isReverse(Axis axis) {
  return axis == Axis::Ancestor || axis == Axis::AncestorOrSelf || axis == Axis::Preceding ||
         axis == Axis::PrecedingSibling;
}

enum class Test : std::uint8_t {
  Name,          // uri and local
  AnyName,       // *
  AnyLocalName,  // prefix:*, uri
  AnyNode,       // node()
  Text,          // text()
  Comment,       // comment()
  Instruction,   // processing-instruction(), with a target when hasTarget
};

struct Step {
  Axis axis = Axis::Child;
  Test test = Test::AnyNode;
  bool hasTarget = false;
  // Whether a predicate asks for the position or the size: then each
  // context node's nodes are filtered apart.
  bool positional = false;
  std::string uri;
  std::string prefix;  // as written
  std::string local;   // or the instruction's target
  std::vector<std::uint32_t> predicates;
};

enum class Function : std::uint8_t {
  Last,
  Position,
  Count,
  Id,
  LocalName,
  NamespaceUri,
  Name,
  String,
  Concat,
  StartsWith,
  Contains,
  SubstringBefore,
  SubstringAfter,
  Substring,
  StringLength,
  NormalizeSpace,
  Translate,
  Boolean,
  Not,
  True,
  False,
  Lang,
  Number,
  Sum,
  Floor,
  Ceiling,
  Round,
};

enum class Op : std::uint8_t {
  Or,          // operands
  And,         // operands
  Compare,     // operands joined by operators (= != < <= > >=), from the left
  Arithmetic,  // operands joined by operators (+ - * div mod), from the left
  Negate,      // operands[0], negated `number` times
  Union,       // operands
  Literal,     // text
  Number,      // number
  Variable,    // variable
  Call,        // function on operands
  Path,        // start, then steps
};

enum class Operator : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge, Add, Sub, Mul, Div, Mod };

enum class Start : std::uint8_t {
  Root,
  Context,
  Filter,  // operands[0] with the predicates, then the steps
};

struct Expr {
  Op op = Op::Literal;
  Type type = Type::String;
  // Whether the value depends on the context position or size.
  bool usesPosition = false;
  std::vector<std::uint32_t> operands;
  std::vector<Operator> operators;
  std::string text;
  double number = 0;
  Function function = Function::Last;
  std::uint32_t variable = 0;
  Start start = Start::Context;
  std::vector<std::uint32_t> predicates;  // of a filter
  std::vector<Step> steps;
};

struct Program {
  std::vector<Expr> exprs;
  std::uint32_t top = 0;
  std::vector<Value> variables;
};

// Reads the expression; throws Error.
struct Bindings;
Program readProgram(std::string_view text, const Bindings &bindings);

}  // namespace kx::tool::xpath
