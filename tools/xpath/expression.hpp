// An XPath 1.0 expression: read once, with its prefixes and variables bound,
// then evaluated over any navigator. Reading checks the whole expression
// (its syntax, its names, its functions' arguments, where a node-set is
// needed), so an expression that reads evaluates without error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xpath/navigator.hpp"
#include "xpath/value.hpp"

namespace kx::tool::xpath {

// Why an expression cannot be read, and the character (from 1) where it
// breaks.
class Error : public std::runtime_error {
 public:
  Error(const std::string &what, std::size_t column) : std::runtime_error(what), column_(column) {}
  std::size_t column() const { return column_; }

 private:
  std::size_t column_;
};

// A prefix the bindings do not bind.
class UnboundPrefix : public Error {
 public:
  using Error::Error;
};

struct Bindings {
  // Prefix to namespace; "xml" and "xmlns" are always bound.
  std::map<std::string, std::string, std::less<>> namespaces;
  // Name (as written after '$') to value.
  std::map<std::string, Value, std::less<>> variables;
};

struct Program;

// A step of a path that only goes down by name: the child elements of that
// namespace and local name, every one or the one at a position.
struct ChildStep {
  std::string uri, local;
  std::uint64_t position = 0;  // from 1; 0: every one
  bool last = false;           // [last()]
};

class Expression {
 public:
  // Parentheses, predicates, function arguments and unary minus signs nest
  // at most this deep; deeper is an error of the expression, so neither
  // reading nor evaluation needs more stack than this allows.
  static constexpr std::size_t kMaxNesting = 100;

  Expression(std::string_view text, const Bindings &bindings = {});
  ~Expression();
  Expression(Expression &&) noexcept;
  Expression &operator=(Expression &&) noexcept;

  Type type() const;

  // For a path whose last step is @NAME, without a predicate: NAME as
  // written (with its prefix), and the path without that step (which may
  // then select the elements that lack the attribute too).
  std::optional<std::pair<Expression, std::string>> splitAttribute() const;
  // For an absolute path of such steps only (/a/b[2]/c[last()]): the
  // steps, so that a tree can be walked down without a navigator.
  std::optional<std::vector<ChildStep>> childSteps() const;
  // With the document node as the context node, unless one is given. A
  // budget bounds the work (nodes visited and subexpressions evaluated):
  // spent, the evaluation fails with an Error rather than going on; 0 is
  // no bound.
  Value evaluate(const Navigator &document, Node context = {}, std::uint64_t budget = 0) const;

 private:
  explicit Expression(std::unique_ptr<const Program> program);
  std::unique_ptr<const Program> program_;
};

// A node's string-value: the characters of the text nodes below an element
// or the document, in order; a namespace node's namespace; else the node's
// own characters.
std::string stringValue(const Navigator &document, Node node);

// The value as the string() function gives it.
std::string toString(const Navigator &document, const Value &value);

}  // namespace kx::tool::xpath
