/*
 * Holds a read expression as an immutable program and evaluates it on request. Reading text fills
 * the program once, and evaluation starts at its top expression with a fresh evaluator, so neither
 * the budget nor the node marks carry over between calls. Two other methods inspect the top path
 * without a document, and give nothing when its shape does not fit.
 */
#include "xpath/expression.hpp"

#include <cmath>

#include "xpath/evaluator.hpp"
#include "xpath/program.hpp"

namespace kx::tool::xpath {

Expression::Expression(std::string_view text, const Bindings &bindings)
    : program_(std::make_unique<const Program>(readProgram(text, bindings))) {}
Expression::Expression(std::unique_ptr<const Program> program) : program_(std::move(program)) {}
// Defined here because the header only declares Program, and deleting it through unique_ptr needs
// the complete type.
Expression::~Expression() = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;

Type Expression::type() const { return program_->exprs[program_->top].type; }

std::optional<std::pair<Expression, std::string>> Expression::splitAttribute() const {
  const Expr &top = program_->exprs[program_->top];
  if (top.op != Op::Path || top.steps.empty()) return std::nullopt;
  const Step &last = top.steps.back();
  if (last.axis != Axis::Attribute || last.test != Test::Name || !last.predicates.empty())
    return std::nullopt;
  std::string name = last.prefix.empty() ? last.local : last.prefix + ":" + last.local;
  // The copy leaves this expression whole. Only the top path loses a step: /a/@x:id gives "x:id"
  // and /a.
  auto shorter = std::make_unique<Program>(*program_);
  shorter->exprs[shorter->top].steps.pop_back();
  return std::pair{Expression(std::move(shorter)), std::move(name)};
}

std::optional<std::vector<ChildStep>> Expression::childSteps() const {
  const Expr &top = program_->exprs[program_->top];
  if (top.op != Op::Path || top.start != Start::Root || top.steps.empty()) return std::nullopt;
  std::vector<ChildStep> steps;
  for (const Step &step : top.steps) {
    if (step.axis != Axis::Child || step.test != Test::Name || step.predicates.size() > 1)
      return std::nullopt;
    ChildStep &down = steps.emplace_back();
    down.uri = step.uri;
    down.local = step.local;
    if (step.predicates.empty()) continue;
    const Expr &predicate = program_->exprs[step.predicates.front()];
    if (predicate.op == Op::Call && predicate.function == Function::Last &&
        predicate.operands.empty()) {
      down.last = true;
    } else if (predicate.op == Op::Number && predicate.number >= 1 && predicate.number < 9.0e15 &&
               predicate.number == std::floor(predicate.number)) {
      down.position = static_cast<std::uint64_t>(predicate.number);
    } else {
      return std::nullopt;
    }
  }
  return steps;
}

Value Expression::evaluate(const Navigator &document, Node context, std::uint64_t budget) const {
  return Evaluator(*program_, document, budget).eval(program_->top, Context{context, 1, 1});
}

std::string stringValue(const Navigator &document, Node node) {
  std::string scratch;
  const std::string_view value = Tree(document).stringValue(node, scratch);
  return std::string(value);
}

std::string toString(const Navigator &document, const Value &value) {
  // Converting a value evaluates no expression, so an empty program is enough.
  const Program none;
  return Evaluator(none, document).string(value);
}

}  // namespace kx::tool::xpath
