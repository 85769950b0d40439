#include "xpath/expression.hpp"

#include "xpath/evaluator.hpp"
#include "xpath/program.hpp"

namespace kx::tool::xpath {

Expression::Expression(std::string_view text, const Bindings &bindings)
    : program_(std::make_unique<const Program>(readProgram(text, bindings))) {}
Expression::~Expression() = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;

Type Expression::type() const { return program_->exprs[program_->top].type; }

Value Expression::evaluate(const Navigator &document, Node context) const {
  return Evaluator(*program_, document).eval(program_->top, Context{context, 1, 1});
}

std::string stringValue(const Navigator &document, Node node) {
  std::string scratch;
  const std::string_view value = Tree(document).stringValue(node, scratch);
  return std::string(value);
}

std::string toString(const Navigator &document, const Value &value) {
  const Program none;
  return Evaluator(none, document).string(value);
}

}  // namespace kx::tool::xpath
