// The grammar read top-down, one function per level of precedence. Each
// nesting (parentheses, a predicate, a function's arguments, a run of unary
// minus signs) counts towards Expression::kMaxNesting, so the reading's own
// depth is bounded by it.
#include <array>
#include <string>

#include "xpath/expression.hpp"
#include "xpath/lexer.hpp"
#include "xpath/program.hpp"

namespace kx::tool::xpath {

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The result type is fixed per function, so each call has a known type as soon as it is read and a
// misuse fails before anything is evaluated.
struct FunctionInfo {
  std::string_view name;
  Function function;
  std::size_t least, most;  // arguments
  Type result;
};

// Also a real limit: call() compares the count with it, so a 65536th argument is refused.
constexpr std::size_t kAny = 0xFFFF;

// call() searches by name, so the order is free, but the array's size has to change with the
// entries: one too large leaves an entry with an empty name.
constexpr std::array<FunctionInfo, 27> kFunctions{{
    {"last", Function::Last, 0, 0, Type::Number},
    {"position", Function::Position, 0, 0, Type::Number},
    {"count", Function::Count, 1, 1, Type::Number},
    {"id", Function::Id, 1, 1, Type::NodeSet},
    {"local-name", Function::LocalName, 0, 1, Type::String},
    {"namespace-uri", Function::NamespaceUri, 0, 1, Type::String},
    {"name", Function::Name, 0, 1, Type::String},
    {"string", Function::String, 0, 1, Type::String},
    {"concat", Function::Concat, 2, kAny, Type::String},
    {"starts-with", Function::StartsWith, 2, 2, Type::Boolean},
    {"contains", Function::Contains, 2, 2, Type::Boolean},
    {"substring-before", Function::SubstringBefore, 2, 2, Type::String},
    {"substring-after", Function::SubstringAfter, 2, 2, Type::String},
    {"substring", Function::Substring, 2, 3, Type::String},
    {"string-length", Function::StringLength, 0, 1, Type::Number},
    {"normalize-space", Function::NormalizeSpace, 0, 1, Type::String},
    {"translate", Function::Translate, 3, 3, Type::String},
    {"boolean", Function::Boolean, 1, 1, Type::Boolean},
    {"not", Function::Not, 1, 1, Type::Boolean},
    {"true", Function::True, 0, 0, Type::Boolean},
    {"false", Function::False, 0, 0, Type::Boolean},
    {"lang", Function::Lang, 1, 1, Type::Boolean},
    {"number", Function::Number, 0, 1, Type::Number},
    {"sum", Function::Sum, 1, 1, Type::Number},
    {"floor", Function::Floor, 1, 1, Type::Number},
    {"ceiling", Function::Ceiling, 1, 1, Type::Number},
    {"round", Function::Round, 1, 1, Type::Number},
}};

// The functions whose argument must be a node-set.
bool wantsNodeSet(Function function) {
  return function == Function::Count || function == Function::Sum ||
         function == Function::LocalName || function == Function::NamespaceUri ||
         function == Function::Name;
}

struct AxisInfo {
  std::string_view name;
  Axis axis;
};

constexpr std::array<AxisInfo, 13> kAxes{{
    {"ancestor", Axis::Ancestor},
    {"ancestor-or-self", Axis::AncestorOrSelf},
    {"attribute", Axis::Attribute},
    {"child", Axis::Child},
    {"descendant", Axis::Descendant},
    {"descendant-or-self", Axis::DescendantOrSelf},
    {"following", Axis::Following},
    {"following-sibling", Axis::FollowingSibling},
    {"namespace", Axis::Namespace},
    {"parent", Axis::Parent},
    {"preceding", Axis::Preceding},
    {"preceding-sibling", Axis::PrecedingSibling},
    {"self", Axis::Self},
}};

Expr makeExpr(Op op, Type type) {
  Expr expr;
  expr.op = op;
  expr.type = type;
  return expr;
}

Step makeStep(Axis axis, Test test) {
  Step step;
  step.axis = axis;
  step.test = test;
  return step;
}

// Reads the tokens in a single forward pass, the expression methods taking their own tokens and
// returning the index of the resulting Expr. Operands are added before the node that refers to
// them, so an index held in an Expr is smaller than the Expr's own. One Parser reads one
// expression, as run() moves the program out.
class Parser {
 public:
  // The whole text is cut into tokens first, so a bad character is reported before any error of
  // grammar. The text and the bindings are only referred to and must outlive the parser.
  Parser(std::string_view text, const Bindings &bindings)
      : text_(text), bindings_(bindings), tokens_(tokenize(text)) {}

  Program run() {
    program_.top = expr();
    if (peek().kind != Tok::End) unexpected(peek(), "expected an operator or the end");
    return std::move(program_);
  }

 private:
  // One level deeper for as long as it lives.
  class Nesting {
   public:
    Nesting(Parser &parser, const Token &at) : parser_(parser) {
      // Depth kMaxNesting itself is still allowed, and the outermost expression already counts as
      // one. A throw here skips the destructor and leaves depth_ raised, which does not matter as
      // the error ends the reading.
      if (++parser_.depth_ > Expression::kMaxNesting) {
        parser_.fail(at, "the expression nests deeper than " +
                             std::to_string(Expression::kMaxNesting) + " levels");
      }
    }
    ~Nesting() { --parser_.depth_; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;

   private:
    Parser &parser_;
  };

  // The list ends with End, and callers take a token only after checking its kind, so End is never
  // passed and at_ stays in range. References stay valid as tokens_ does not change after
  // construction.
  const Token &peek() const { return tokens_[at_]; }
  const Token &take() { return tokens_[at_++]; }
  bool accept(Tok kind) {
    if (peek().kind != kind) return false;
    ++at_;
    return true;
  }
  void expect(Tok kind, const char *what) {
    if (!accept(kind)) unexpected(peek(), std::string("expected ") + what);
  }

  [[noreturn]] void fail(const Token &at, const std::string &what) const {
    throw Error(what, columnAt(text_, at.begin));
  }
  // What was expected, and what stands there instead.
  [[noreturn]] void unexpected(const Token &at, const std::string &what) const {
    const std::string found =
        at.kind == Tok::End ? "the end"
                            : "'" + std::string(text_.substr(at.begin, at.end - at.begin)) + "'";
    throw Error(what + ", found " + found, columnAt(text_, at.begin));
  }

  // Hands out an index, as a reference would break when a later push_back moves the list. For the
  // same reason a reference from at() must not be kept across an add().
  std::uint32_t add(Expr expr) {
    program_.exprs.push_back(std::move(expr));
    return static_cast<std::uint32_t>(program_.exprs.size() - 1);
  }
  Expr &at(std::uint32_t index) { return program_.exprs[index]; }

  void needNodeSet(std::uint32_t index, const Token &where, const char *what) {
    // Types are known while reading, a variable's from its bound value, so '1 | a' fails here and
    // not during evaluation.
    if (at(index).type != Type::NodeSet) fail(where, std::string(what) + " needs a node-set");
  }

  std::uint32_t expr() {
    // Counts a level for the whole expression and for each parenthesis. Predicates and arguments
    // open a Nesting of their own and call orExpr() directly, so they are not counted twice.
    Nesting nesting(*this, peek());
    return orExpr();
  }

  // A chain of one operator kind, or the single operand when there is no
  // operator.
  template <class Next>
  std::uint32_t chain(Op op, Type type, Tok token, Next next) {
    const std::uint32_t first = (this->*next)();
    // A lone operand goes up unwrapped with its own type: '1' passes through every level and
    // yields one node of type Number.
    if (peek().kind != token) return first;
    Expr expr = makeExpr(op, type);
    expr.operands.push_back(first);
    while (accept(token)) expr.operands.push_back((this->*next)());
    // If one operand depends on the position, so does the whole; step() relies on this to see a
    // position() deep in a predicate.
    for (std::uint32_t operand : expr.operands) expr.usesPosition |= at(operand).usesPosition;
    return add(std::move(expr));
  }

  template <class Next>
  std::uint32_t operatorChain(Op op, Type type, std::initializer_list<std::pair<Tok, Operator>> ops,
                              Next next) {
    const auto match = [&]() -> const Operator * {
      for (const auto &[token, joins] : ops)
        if (peek().kind == token) return &joins;
      return nullptr;
    };
    const std::uint32_t first = (this->*next)();
    if (!match()) return first;
    Expr expr = makeExpr(op, type);
    expr.operands.push_back(first);
    while (const Operator *found = match()) {
      take();
      // operators[i] stands between operands[i] and operands[i + 1]: '7 - 2 + 1' gives operands 7,
      // 2, 1 and operators Sub, Add, which taken from the left make 6.
      expr.operators.push_back(*found);
      expr.operands.push_back((this->*next)());
    }
    for (std::uint32_t operand : expr.operands) expr.usesPosition |= at(operand).usesPosition;
    return add(std::move(expr));
  }

  // The weakest operator comes first and each level calls the next tighter one, so 'a or b and c'
  // is an Or of a and an And of b and c.
  std::uint32_t orExpr() { return chain(Op::Or, Type::Boolean, Tok::Or, &Parser::andExpr); }
  std::uint32_t andExpr() { return chain(Op::And, Type::Boolean, Tok::And, &Parser::equalityExpr); }
  std::uint32_t equalityExpr() {
    return operatorChain(Op::Compare, Type::Boolean,
                         {{Tok::Eq, Operator::Eq}, {Tok::Ne, Operator::Ne}},
                         &Parser::relationalExpr);
  }
  // '3 > 2 > 1' is one node read from the left: 3 > 2 is true, true counts as 1, and 1 > 1 is
  // false.
  std::uint32_t relationalExpr() {
    return operatorChain(Op::Compare, Type::Boolean,
                         {{Tok::Lt, Operator::Lt},
                          {Tok::Le, Operator::Le},
                          {Tok::Gt, Operator::Gt},
                          {Tok::Ge, Operator::Ge}},
                         &Parser::additiveExpr);
  }
  std::uint32_t additiveExpr() {
    return operatorChain(Op::Arithmetic, Type::Number,
                         {{Tok::Plus, Operator::Add}, {Tok::Minus, Operator::Sub}},
                         &Parser::multiplicativeExpr);
  }
  std::uint32_t multiplicativeExpr() {
    return operatorChain(
        Op::Arithmetic, Type::Number,
        {{Tok::Multiply, Operator::Mul}, {Tok::Div, Operator::Div}, {Tok::Mod, Operator::Mod}},
        &Parser::unaryExpr);
  }

  std::uint32_t unaryExpr() {
    if (peek().kind != Tok::Minus) return unionExpr();
    Nesting nesting(*this, peek());
    // The signs are counted in a loop, so '---1' costs one level and one node. An even count still
    // makes a Negate, since the result has to be a number: --'5' is not the string '5'.
    std::size_t signs = 0;
    while (accept(Tok::Minus)) ++signs;
    Expr expr = makeExpr(Op::Negate, Type::Number);
    expr.number = static_cast<double>(signs);
    // A union binds tighter than the sign: '-a | b' negates the union as a whole.
    expr.operands.push_back(unionExpr());
    expr.usesPosition = at(expr.operands[0]).usesPosition;
    return add(std::move(expr));
  }

  std::uint32_t unionExpr() {
    const Token &first = peek();
    const std::uint32_t path = pathExpr();
    if (peek().kind != Tok::Pipe) return path;
    needNodeSet(path, first, "'|'");
    Expr expr = makeExpr(Op::Union, Type::NodeSet);
    expr.operands.push_back(path);
    while (accept(Tok::Pipe)) {
      const Token &operand = peek();
      expr.operands.push_back(pathExpr());
      needNodeSet(expr.operands.back(), operand, "'|'");
    }
    for (std::uint32_t operand : expr.operands) expr.usesPosition |= at(operand).usesPosition;
    return add(std::move(expr));
  }

  // Must list just the tokens step() can begin with; it tells a lone '/' from '/a'.
  static bool startsStep(Tok kind) {
    return kind == Tok::Dot || kind == Tok::DotDot || kind == Tok::At || kind == Tok::AxisName ||
           kind == Tok::NameTest || kind == Tok::NodeType;
  }

  std::uint32_t pathExpr() {
    const Token &first = peek();
    if (first.kind == Tok::Slash || first.kind == Tok::SlashSlash) {
      Expr path = makeExpr(Op::Path, Type::NodeSet);
      path.start = Start::Root;
      if (accept(Tok::Slash)) {
        // '/' alone is the document node, while '//' has to be followed by a step.
        if (startsStep(peek().kind)) relativePath(path);
      } else {
        take();
        path.steps.push_back(descendantOrSelf());
        relativePath(path);
      }
      return finish(std::move(path));
    }
    if (startsStep(first.kind)) {
      Expr path = makeExpr(Op::Path, Type::NodeSet);
      path.start = Start::Context;
      relativePath(path);
      return finish(std::move(path));
    }
    const std::uint32_t primary = primaryExpr();
    if (peek().kind != Tok::LBracket && peek().kind != Tok::Slash && peek().kind != Tok::SlashSlash)
      return primary;
    needNodeSet(primary, first, peek().kind == Tok::LBracket ? "a predicate" : "a path");
    Expr path = makeExpr(Op::Path, Type::NodeSet);
    // Filter predicates see the whole set: '(a/b)[1]' is the first b of all, where in 'a/b[1]' the
    // predicate belongs to the step and picks the first b of each a.
    path.start = Start::Filter;
    path.operands.push_back(primary);
    // Only the primary counts. Predicates have a position of their own, so a position() inside one
    // does not make the path depend on the outer position.
    path.usesPosition = at(primary).usesPosition;
    while (peek().kind == Tok::LBracket) path.predicates.push_back(predicate());
    if (accept(Tok::SlashSlash)) {
      path.steps.push_back(descendantOrSelf());
      relativePath(path);
    } else if (accept(Tok::Slash)) {
      relativePath(path);
    }
    return finish(std::move(path));
  }

  static Step descendantOrSelf() { return makeStep(Axis::DescendantOrSelf, Test::AnyNode); }

  void relativePath(Expr &path) {
    // Throws when no step stands here, as after the '/' of 'a/'. 'a//b' becomes three steps: child
    // a, descendant-or-self node(), child b.
    path.steps.push_back(step());
    for (;;) {
      if (accept(Tok::Slash)) {
        path.steps.push_back(step());
      } else if (accept(Tok::SlashSlash)) {
        path.steps.push_back(descendantOrSelf());
        path.steps.push_back(step());
      } else {
        return;
      }
    }
  }

  // descendant-or-self::node()/child::x is descendant::x when no predicate
  // of x counts positions: the same nodes, found in one pass.
  std::uint32_t finish(Expr path) {
    std::vector<Step> steps;
    for (Step &step : path.steps) {
      // '//x' has its two steps folded into descendant x. '//x[2]' keeps both, because it means
      // the second x under each parent, which descendant::x[2] would turn into the second in the
      // document. A predicate on the first step also prevents folding, as it would be lost.
      if (!steps.empty() && steps.back().axis == Axis::DescendantOrSelf &&
          steps.back().test == Test::AnyNode && steps.back().predicates.empty() &&
          step.axis == Axis::Child && !step.positional) {
        step.axis = Axis::Descendant;
        steps.back() = std::move(step);
      } else {
        steps.push_back(std::move(step));
      }
    }
    path.steps = std::move(steps);
    return add(std::move(path));
  }

  Step step() {
    const Token &first = peek();
    // '.' and '..' return before the predicates are read, so '.[1]' fails at its '['.
    if (accept(Tok::Dot)) return makeStep(Axis::Self, Test::AnyNode);
    if (accept(Tok::DotDot)) return makeStep(Axis::Parent, Test::AnyNode);
    Step step = makeStep(Axis::Child, Test::AnyNode);
    if (accept(Tok::At)) {
      step.axis = Axis::Attribute;
    } else if (first.kind == Tok::AxisName) {
      take();
      bool known = false;
      for (const AxisInfo &axis : kAxes) {
        if (axis.name == first.local) step.axis = axis.axis, known = true;
      }
      if (!known) fail(first, "no axis is named '" + std::string(first.local) + "'");
      expect(Tok::ColonColon, "'::'");
    }
    nodeTest(step);
    while (peek().kind == Tok::LBracket) {
      const std::uint32_t predicate = this->predicate();
      // A number as predicate stands for a position, so 'a[2]' is positional although it never
      // calls position(); 'a[@x]' is not. finish() needs this flag to decide whether it may fold
      // steps.
      step.positional |= at(predicate).type == Type::Number || at(predicate).usesPosition;
      step.predicates.push_back(predicate);
    }
    return step;
  }

  void nodeTest(Step &step) {
    const Token &token = peek();
    if (token.kind == Tok::NameTest) {
      take();
      if (token.local == "*") {
        step.test = token.prefix.empty() ? Test::AnyName : Test::AnyLocalName;
      } else {
        // Without a prefix uri stays empty and the bindings are not asked, so no default namespace
        // is taken from them.
        step.test = Test::Name;
        step.local = std::string(token.local);
      }
      if (!token.prefix.empty()) {
        step.uri = namespaceOf(token);
        step.prefix = std::string(token.prefix);
      }
      return;
    }
    if (token.kind != Tok::NodeType) unexpected(token, "expected a node test");
    take();
    expect(Tok::LParen, "'('");
    if (token.local == "node") {
      step.test = Test::AnyNode;
    } else if (token.local == "text") {
      step.test = Test::Text;
    } else if (token.local == "comment") {
      step.test = Test::Comment;
    } else {
      // Only processing-instruction is left, as the lexer marks just four names as NodeType; a
      // fifth would need its own branch. hasTarget tells an empty target from none.
      step.test = Test::Instruction;
      if (peek().kind == Tok::Literal) {
        step.hasTarget = true;
        step.local = std::string(take().text);
      }
    }
    expect(Tok::RParen, "')'");
  }

  std::string namespaceOf(const Token &token) {
    // The two built-in prefixes come before the lookup, so bindings for them are never used.
    if (token.prefix == "xml") return std::string(kXmlNamespace);
    // Declarations are no attributes, but an edit may name one so.
    if (token.prefix == "xmlns") return "http://www.w3.org/2000/xmlns/";
    const auto found = bindings_.namespaces.find(token.prefix);
    if (found == bindings_.namespaces.end()) {
      throw UnboundPrefix("no namespace is bound to the prefix '" + std::string(token.prefix) + "'",
                          columnAt(text_, token.begin));
    }
    return found->second;
  }

  std::uint32_t predicate() {
    const Token &open = take();
    Nesting nesting(*this, open);
    const std::uint32_t inside = orExpr();
    expect(Tok::RBracket, "']'");
    return inside;
  }

  std::uint32_t primaryExpr() {
    const Token &token = peek();
    switch (token.kind) {
      case Tok::Variable: {
        take();
        const auto found = bindings_.variables.find(token.text);
        if (found == bindings_.variables.end())
          fail(token, "no variable is named '" + std::string(token.text) + "'");
        Expr expr = makeExpr(Op::Variable, found->second.type());
        expr.variable = static_cast<std::uint32_t>(program_.variables.size());
        // Each use copies the value and gets its own slot, so '$a + $a' fills slots 0 and 1 and
        // the name is not looked up again.
        program_.variables.push_back(found->second);
        return add(std::move(expr));
      }
      case Tok::LParen: {
        take();
        const std::uint32_t inside = expr();
        expect(Tok::RParen, "')'");
        return inside;
      }
      case Tok::Literal: {
        take();
        Expr expr = makeExpr(Op::Literal, Type::String);
        expr.text = std::string(token.text);
        return add(std::move(expr));
      }
      case Tok::Number: {
        take();
        Expr expr = makeExpr(Op::Number, Type::Number);
        expr.number = stringToNumber(token.text);
        return add(std::move(expr));
      }
      case Tok::FunctionName:
        return call();
      default:
        unexpected(token, "expected an expression");
    }
  }

  std::uint32_t call() {
    const Token &name = take();
    const FunctionInfo *info = nullptr;
    // No function here has a prefix, so 'p:count()' is unknown; the message quotes the name as
    // written, prefix included.
    if (name.prefix.empty()) {
      for (const FunctionInfo &function : kFunctions) {
        if (function.name == name.local) info = &function;
      }
    }
    if (!info) fail(name, "no function is named '" + std::string(name.text) + "'");
    const Token &open = peek();
    expect(Tok::LParen, "'('");
    Nesting nesting(*this, open);
    Expr expr = makeExpr(Op::Call, info->result);
    expr.function = info->function;
    if (!accept(Tok::RParen)) {
      do {
        const Token &argument = peek();
        expr.operands.push_back(orExpr());
        if (wantsNodeSet(info->function))
          needNodeSet(expr.operands.back(), argument, (std::string(info->name) + "()").c_str());
      } while (accept(Tok::Comma));
      expect(Tok::RParen, "',' or ')'");
    }
    const std::size_t count = expr.operands.size();
    // Checked after all arguments are read, so the message can give the count: substring('a') says
    // 'substring() takes 2 to 3 arguments, not 1'.
    if (count < info->least || count > info->most) {
      const std::string wanted =
          info->least == info->most ? std::to_string(info->least)
          : info->most == kAny      ? std::to_string(info->least) + " or more"
                               : std::to_string(info->least) + " to " + std::to_string(info->most);
      fail(name, std::string(info->name) + "() takes " + wanted + " argument" +
                     (info->most == 1 && info->least == 1 ? "" : "s") + ", not " +
                     std::to_string(count));
    }
    // 'string(position())' gets the flag from its argument; 'count(a[last()])' does not, as a path
    // drops what its predicates use.
    expr.usesPosition = info->function == Function::Last || info->function == Function::Position;
    // Without arguments these read the context node, not its position.
    for (std::uint32_t operand : expr.operands) expr.usesPosition |= at(operand).usesPosition;
    return add(std::move(expr));
  }

  std::string_view text_;
  const Bindings &bindings_;
  std::vector<Token> tokens_;
  std::size_t at_ = 0;
  std::size_t depth_ = 0;
  Program program_;
};

}  // namespace

// Names and literals are copied into the program, so the text may go once this returns.
Program readProgram(std::string_view text, const Bindings &bindings) {
  return Parser(text, bindings).run();
}

}  // namespace kx::tool::xpath
