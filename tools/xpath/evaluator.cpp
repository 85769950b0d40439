/*
 * Evaluates a parsed XPath expression by recursion: eval dispatches on the operator, path feeds
 * the node-set of one step into the next, and a step collects nodes along its axis, tests them and
 * filters them by predicates, which call eval again. Node-sets leave a step in document order
 * without duplicates, and union, string conversion and the step shortcuts rely on that. The calls
 * share a work budget, charged per evaluated expression and per tested node, and one array of
 * marks, so one use of the marks must end before another begins.
 */
#include "xpath/evaluator.hpp"

#include "xpath/expression.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace kx::tool::xpath {

// One scan for a neighbour that is not strictly greater finds both disorder and duplicates; a set
// that passes is left without sorting.
void normalize(NodeSet &nodes) {
  if (std::adjacent_find(nodes.begin(), nodes.end(), [](Node a, Node b) { return !(a < b); }) ==
      nodes.end())
    return;
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
}

namespace {

NodeKind principal(Axis axis) {
  return axis == Axis::Attribute   ? NodeKind::Attribute
         : axis == Axis::Namespace ? NodeKind::Namespace
                                   : NodeKind::Element;
}

bool relational(Operator op) { return op != Operator::Eq && op != Operator::Ne; }

template <class T>
bool holds(const T &left, Operator op, const T &right) {
  // With NaN on either side only Ne holds, by the rules of floating-point comparison.
  switch (op) {
    case Operator::Eq:
      return left == right;
    case Operator::Ne:
      return left != right;
    case Operator::Lt:
      return left < right;
    case Operator::Le:
      return left <= right;
    case Operator::Gt:
      return left > right;
    default:
      return left >= right;
  }
}

// a op b is b mirrored(op) a.
Operator mirrored(Operator op) {
  switch (op) {
    case Operator::Lt:
      return Operator::Gt;
    case Operator::Le:
      return Operator::Ge;
    case Operator::Gt:
      return Operator::Lt;
    case Operator::Ge:
      return Operator::Le;
    default:
      return op;
  }
}

double arithmetic(double left, Operator op, double right) {
  switch (op) {
    case Operator::Add:
      return left + right;
    case Operator::Sub:
      return left - right;
    case Operator::Mul:
      return left * right;
    case Operator::Div:
      return left / right;
    default:
      // fmod gives the result the dividend's sign, as mod does in XPath: -5 mod 2 is -1. Division
      // by zero above needs no check, since it yields an infinity or NaN.
      return std::fmod(left, right);
  }
}

}  // namespace

void Evaluator::spend(std::uint64_t units) const {
  // Spending exactly what is left already throws, so the subtraction leaves at least one unit.
  if (units >= budget_) throw Error("the expression takes more work than it may", 0);
  budget_ -= units;
}

void Evaluator::newMarks() {
  // A new round number makes all old marks stale without touching the array. It is refilled on
  // first use and when the counter wraps to 0, since old marks could then equal a new round; 0
  // stays the value of no mark.
  if (marks_.empty() || ++round_ == 0) {
    marks_.assign(tree_.size(), 0);
    round_ = 1;
  }
}

bool Evaluator::markOnce(std::uint32_t index) {
  if (marks_[index] == round_) return false;
  marks_[index] = round_;
  return true;
}

void Evaluator::order(NodeSet &nodes) {
  if (std::adjacent_find(nodes.begin(), nodes.end(), [](Node a, Node b) { return !(a < b); }) ==
      nodes.end())
    return;
  // Marks are kept by index, which a namespace node shares with its element, so sets holding one
  // are sorted. In a document of 32,000 nodes, so is any set below 1,000.
  const bool numbered = std::none_of(nodes.begin(), nodes.end(), [](Node n) { return n.ns; });
  // Sorting costs n log n; for a share of the document, marking the nodes
  // and reading them back in order costs the document's size.
  if (!numbered || nodes.size() < tree_.size() / 32) return normalize(nodes);
  newMarks();
  std::uint32_t first = kNoNode, last = 0;
  for (const Node node : nodes) {
    markOnce(node.index);
    first = std::min(first, node.index);
    last = std::max(last, node.index);
  }
  nodes.clear();
  for (std::uint32_t at = first; at <= last; ++at) {
    if (marks_[at] == round_) nodes.push_back(Node{at, 0});
  }
}

Value Evaluator::eval(std::uint32_t index, const Context &context) {
  spend();
  const Expr &expr = program_.exprs[index];
  switch (expr.op) {
    case Op::Or:
      for (std::uint32_t operand : expr.operands) {
        if (boolean(eval(operand, context))) return true;
      }
      return false;
    case Op::And:
      for (std::uint32_t operand : expr.operands) {
        if (!boolean(eval(operand, context))) return false;
      }
      return true;
    case Op::Compare: {
      Value left = eval(expr.operands[0], context);
      // Chains group to the left: 3 > 2 > 1 becomes true > 1, then 1 > 1, which is false.
      for (std::size_t i = 1; i < expr.operands.size(); ++i) {
        left = compare(left, expr.operators[i - 1], eval(expr.operands[i], context));
      }
      return left;
    }
    case Op::Arithmetic: {
      double left = number(eval(expr.operands[0], context));
      for (std::size_t i = 1; i < expr.operands.size(); ++i) {
        left = arithmetic(left, expr.operators[i - 1], number(eval(expr.operands[i], context)));
      }
      return left;
    }
    case Op::Negate: {
      const double value = number(eval(expr.operands[0], context));
      // The number field is used as a count of minus signs, and an odd one negates. The operand
      // becomes a number even when the signs cancel.
      return std::fmod(expr.number, 2) == 1 ? -value : value;
    }
    case Op::Union: {
      // Each operand is in document order already: merged, not sorted.
      NodeSet all;
      for (std::uint32_t operand : expr.operands) {
        NodeSet part = std::move(eval(operand, context).nodes());
        if (all.empty()) {
          all = std::move(part);
          continue;
        }
        // Kept as an offset because the insert may move the elements. A node found by both sides
        // ends up beside its twin after the merge, where unique drops it.
        const std::ptrdiff_t middle = static_cast<std::ptrdiff_t>(all.size());
        all.insert(all.end(), part.begin(), part.end());
        std::inplace_merge(all.begin(), all.begin() + middle, all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
      }
      return all;
    }
    case Op::Literal:
      return expr.text;
    case Op::Number:
      return expr.number;
    case Op::Variable:
      return program_.variables[expr.variable];
    case Op::Call:
      return call(expr, context);
    case Op::Path:
      return path(expr, context);
  }
  return false;
}

std::string Evaluator::string(const Value &value) {
  switch (value.type()) {
    case Type::NodeSet:
      return value.nodes().empty() ? std::string() : stringOf(value.nodes().front());
    case Type::Boolean:
      return std::get<bool>(value.data) ? "true" : "false";
    case Type::Number:
      return numberToString(std::get<double>(value.data));
    case Type::String:
      return std::get<std::string>(value.data);
  }
  return {};
}

double Evaluator::number(const Value &value) {
  switch (value.type()) {
    case Type::NodeSet:
      return value.nodes().empty() ? std::numeric_limits<double>::quiet_NaN()
                                   : numberOf(value.nodes().front());
    case Type::Boolean:
      return std::get<bool>(value.data) ? 1 : 0;
    case Type::Number:
      return std::get<double>(value.data);
    case Type::String:
      return stringToNumber(std::get<std::string>(value.data));
  }
  return 0;
}

bool Evaluator::boolean(const Value &value) const {
  switch (value.type()) {
    case Type::NodeSet:
      // Only presence counts: a node with empty text is true, and so is the string 'false' below.
      return !value.nodes().empty();
    case Type::Boolean:
      return std::get<bool>(value.data);
    case Type::Number:
      return numberToBoolean(std::get<double>(value.data));
    case Type::String:
      return !std::get<std::string>(value.data).empty();
  }
  return false;
}

bool Evaluator::compare(const Value &left, Operator op, const Value &right) {
  // The order of the tests decides the conversion. A node-set on either side goes first, then
  // order comparisons work on numbers, then a boolean outranks a number: true = 5 compares true
  // with boolean(5) and holds.
  const Type a = left.type(), b = right.type();
  if (a == Type::NodeSet && b == Type::NodeSet)
    return compareNodeSets(left.nodes(), op, right.nodes());
  if (a == Type::NodeSet) return compareNodes(left.nodes(), op, right);
  // The sides swap places, so the operator is mirrored: 5 < nodes is asked as nodes > 5.
  if (b == Type::NodeSet) return compareNodes(right.nodes(), mirrored(op), left);
  if (relational(op)) return holds(number(left), op, number(right));
  if (a == Type::Boolean || b == Type::Boolean) return holds(boolean(left), op, boolean(right));
  if (a == Type::Number || b == Type::Number) return holds(number(left), op, number(right));
  return holds(std::get<std::string>(left.data), op, std::get<std::string>(right.data));
}

// True when some node's string-value (or its number) compares as asked;
// a boolean compares with whether there is any node.
bool Evaluator::compareNodes(const NodeSet &nodes, Operator op, const Value &scalar) {
  if (scalar.type() == Type::Boolean) {
    const bool any = !nodes.empty(), other = std::get<bool>(scalar.data);
    return relational(op) ? holds<double>(any, op, other) : holds(any, op, other);
  }
  std::string scratch;
  // For nodes a and b both = 'a' and != 'a' hold, since one fitting node is enough; for an empty
  // set neither does.
  if (scalar.type() == Type::String && !relational(op)) {
    const std::string &text = std::get<std::string>(scalar.data);
    return std::any_of(nodes.begin(), nodes.end(), [&](Node node) {
      return holds(valueOf(node, scratch), op, std::string_view(text));
    });
  }
  const double other = number(scalar);
  return std::any_of(nodes.begin(), nodes.end(), [&](Node node) {
    return holds(stringToNumber(valueOf(node, scratch)), op, other);
  });
}

// Some pair of nodes, one from each side, compares as asked.
bool Evaluator::compareNodeSets(const NodeSet &left, Operator op, const NodeSet &right) {
  // Without a pair nothing holds, not even !=. This also keeps front below from an empty set.
  if (left.empty() || right.empty()) return false;
  if (op == Operator::Eq) {
    // Hashing the smaller side costs about the sum of the sizes instead of their product, and the
    // larger side's walk ends at the first match.
    const bool leftSmaller = left.size() <= right.size();
    const NodeSet &small = leftSmaller ? left : right;
    const NodeSet &large = leftSmaller ? right : left;
    std::unordered_set<std::string> seen;
    for (Node node : small) seen.insert(stringOf(node));
    std::string scratch;
    return std::any_of(large.begin(), large.end(), [&](Node node) {
      return seen.count(std::string(valueOf(node, scratch))) != 0;
    });
  }
  if (op == Operator::Ne) {
    // Unequal somewhere unless every value on both sides is the same one.
    const std::string first = stringOf(left.front());
    std::string scratch;
    const auto differs = [&](Node node) { return valueOf(node, scratch) != first; };
    return std::any_of(left.begin(), left.end(), differs) ||
           std::any_of(right.begin(), right.end(), differs);
  }
  // By number: the least of one side against the greatest of the other.
  const auto bounds = [&](const NodeSet &nodes) {
    double least = std::numeric_limits<double>::infinity();
    double most = -least;
    bool any = false;
    std::string scratch;
    for (Node node : nodes) {
      const double value = stringToNumber(valueOf(node, scratch));
      // NaN fails every order comparison, so such nodes are left out; if a side has no others, any
      // stays false and so does the result.
      if (std::isnan(value)) continue;
      any = true;
      least = std::min(least, value);
      most = std::max(most, value);
    }
    return std::tuple{any, least, most};
  };
  const auto [leftAny, leftLeast, leftMost] = bounds(left);
  const auto [rightAny, rightLeast, rightMost] = bounds(right);
  if (!leftAny || !rightAny) return false;
  // Some left value is below some right one exactly when the least left is below the greatest
  // right: {5, 9} < {3, 6} holds by 5 < 6.
  if (op == Operator::Lt || op == Operator::Le) return holds(leftLeast, op, rightMost);
  return holds(leftMost, op, rightLeast);
}

NodeSet Evaluator::path(const Expr &expr, const Context &context) {
  NodeSet nodes;
  switch (expr.start) {
    case Start::Root:
      nodes.push_back(Node{0, 0});
      break;
    case Start::Context:
      nodes.push_back(context.node);
      break;
    case Start::Filter:
      nodes = std::move(eval(expr.operands[0], context).nodes());
      // Predicates after a filter count over the whole set: (//a)[1] is one node, while //a[1]
      // gives the first under each parent.
      for (std::uint32_t predicate : expr.predicates) filter(nodes, predicate);
      break;
  }
  for (const Step &step : expr.steps) {
    // The step code takes the front and back of its input, so an empty set must stop here.
    if (nodes.empty()) break;
    nodes = this->step(nodes, step);
  }
  return nodes;
}

void Evaluator::filter(NodeSet &nodes, std::uint32_t predicate) {
  const Expr &expr = program_.exprs[predicate];
  if (expr.op == Op::Number) {
    // [n]: the one node at that position, found without evaluating.
    const double wanted = expr.number;
    // The range is tested before the cast to an index; [0], [1.5] and a NaN find nothing.
    const bool found =
        wanted >= 1 && wanted <= static_cast<double>(nodes.size()) && wanted == std::floor(wanted);
    if (!found) {
      nodes.clear();
    } else {
      nodes = {nodes[static_cast<std::size_t>(wanted) - 1]};
    }
    return;
  }
  NodeSet kept;
  // Taken before the loop, it is what last() sees for each node, and i + 1 is the position;
  // results go to kept so that nodes stays unchanged meanwhile.
  const std::size_t size = nodes.size();
  for (std::size_t i = 0; i < size; ++i) {
    const Value value = eval(predicate, Context{nodes[i], i + 1, size});
    const bool keep = value.type() == Type::Number
                          ? std::get<double>(value.data) == static_cast<double>(i + 1)
                          : boolean(value);
    if (keep) kept.push_back(nodes[i]);
  }
  nodes = std::move(kept);
}

bool Evaluator::passes(Node node, const Step &step) const {
  spend();
  const NodeKind kind = tree_.kind(node);
  switch (step.test) {
    case Test::AnyNode:
      return true;
    case Test::Text:
      return kind == NodeKind::Text;
    case Test::Comment:
      return kind == NodeKind::Comment;
    case Test::Instruction:
      return kind == NodeKind::ProcessingInstruction &&
             (!step.hasTarget || tree_.localName(node) == step.local);
    case Test::AnyName:
      return kind == principal(step.axis);
    case Test::AnyLocalName:
      return kind == principal(step.axis) && tree_.namespaceUri(node) == step.uri;
    case Test::Name:
      return kind == principal(step.axis) && tree_.localName(node) == step.local &&
             tree_.namespaceUri(node) == step.uri;
  }
  return false;
}

void Evaluator::collect(Node from, const Step &step, NodeSet &out) {
  // Nodes are added in axis order, nearest first on the reverse axes, which positional predicates
  // count by.
  const auto add = [&](Node node) {
    if (passes(node, step)) out.push_back(node);
  };
  const auto addIndex = [&](std::uint32_t index) { add(Node{index, 0}); };
  // A nonzero ns makes from a namespace node whose index is its element's, so walks by index must
  // be kept from starting at that element's children or siblings.
  const bool ordinary = from.ns == 0;
  const NodeKind kind = tree_.kind(from);
  switch (step.axis) {
    case Axis::Self:
      add(from);
      return;
    case Axis::Child:
      if (!ordinary) return;
      for (std::uint32_t at = tree_.firstChild(from.index); at != kNoNode;
           at = tree_.nextSibling(at))
        addIndex(at);
      return;
    case Axis::DescendantOrSelf:
    case Axis::Descendant:
      if (step.axis == Axis::DescendantOrSelf) add(from);
      if (!tree_.hasChildren(kind)) return;
      // A subtree is the unbroken index range up to end, so no child links are followed;
      // onTreeAxes leaves out attributes.
      for (std::uint32_t at = from.index + 1, last = tree_.end(from.index); at < last; ++at) {
        if (tree_.onTreeAxes(at)) addIndex(at);
      }
      return;
    case Axis::Parent:
    case Axis::Ancestor:
    case Axis::AncestorOrSelf: {
      if (step.axis == Axis::AncestorOrSelf) add(from);
      for (std::uint32_t at = tree_.parent(from); at != kNoNode; at = tree_.nav().parent(at)) {
        addIndex(at);
        if (step.axis == Axis::Parent) return;
      }
      return;
    }
    case Axis::FollowingSibling:
      if (!ordinary) return;
      for (std::uint32_t at = tree_.nextSibling(from.index); at != kNoNode;
           at = tree_.nextSibling(at))
        addIndex(at);
      return;
    case Axis::PrecedingSibling:
      if (!ordinary || kind == NodeKind::Attribute) return;
      for (std::uint32_t at = tree_.nav().previousSibling(from.index); at != kNoNode;
           at = tree_.nav().previousSibling(at))
        addIndex(at);
      return;
    case Axis::Following: {
      // After the node and its subtree; a namespace node's element's
      // attributes are passed over as every attribute is.
      const std::uint32_t first = ordinary ? tree_.end(from.index) : from.index + 1;
      for (std::uint32_t at = first; at < tree_.size(); ++at) {
        if (tree_.onTreeAxes(at)) addIndex(at);
      }
      return;
    }
    case Axis::Preceding:
      // Before the node, but not its ancestors, whose subtrees reach past it.
      for (std::uint32_t at = from.index; at-- > 1;) {
        // The loop stops at index 1, since node 0 is an ancestor of the rest: from 5 it tests 4,
        // 3, 2 and 1.
        if (tree_.end(at) <= from.index && tree_.onTreeAxes(at)) addIndex(at);
      }
      return;
    case Axis::Attribute:
      if (kind != NodeKind::Element) return;
      for (std::uint32_t at = tree_.firstAttribute(from.index); at != kNoNode;
           at = tree_.nextAttribute(at))
        addIndex(at);
      return;
    case Axis::Namespace:
      if (kind != NodeKind::Element) return;
      // Ranks begin at 1 because 0 marks an ordinary node.
      for (std::uint32_t rank = 1,
                         count = static_cast<std::uint32_t>(tree_.inScope(from.index).size());
           rank <= count; ++rank)
        add(Node{from.index, rank});
      return;
  }
}

NodeSet Evaluator::step(const NodeSet &from, const Step &step) {
  NodeSet out;
  if (step.positional) {
    // Positions count along the axis from each context node apart.
    NodeSet nodes;
    for (Node node : from) {
      nodes.clear();
      collect(node, step, nodes);
      // Filtering comes before the reversal, so that ancestor::*[1] means the nearest. The
      // reversal then makes each share ascending, which may spare order a sort.
      for (std::uint32_t predicate : step.predicates) filter(nodes, predicate);
      if (isReverse(step.axis)) std::reverse(nodes.begin(), nodes.end());
      out.insert(out.end(), nodes.begin(), nodes.end());
    }
    order(out);
    return out;
  }
  // Without positions a node passes the predicates or not whichever context
  // node it was reached from, so each node is reached once: the nodes a
  // context node would add again are not walked.
  switch (step.axis) {
    case Axis::Descendant:
    case Axis::DescendantOrSelf: {
      // The end of the furthest subtree walked so far. After a context node spanning 2 to 10, one
      // at 5 adds nothing new.
      std::uint32_t covered = 0;
      for (Node node : from) {
        const bool inside = node.ns == 0 && node.index < covered;
        if (inside && tree_.kind(node) != NodeKind::Attribute) continue;
        // The walk passed over attributes, so one in the context still has to be tested as itself;
        // it has no descendants.
        if (inside) {
          if (step.axis == Axis::DescendantOrSelf && passes(node, step)) out.push_back(node);
          continue;
        }
        collect(node, step, out);
        if (node.ns == 0) covered = std::max(covered, tree_.end(node.index));
      }
      break;
    }
    case Axis::Ancestor:
    case Axis::AncestorOrSelf: {
      // A context node's ancestors that no earlier one has all come after
      // everything found before: put top down, each context node's share
      // extends the result in document order, and no sort is needed.
      newMarks();
      for (Node node : from) {
        const std::size_t share = out.size();
        // A marked ancestor ends the climb, since everything above it is marked by then.
        for (std::uint32_t at = tree_.parent(node); at != kNoNode && markOnce(at);
             at = tree_.nav().parent(at)) {
          if (passes(Node{at, 0}, step)) out.push_back(Node{at, 0});
        }
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(share), out.end());
        if (step.axis != Axis::AncestorOrSelf) continue;
        // Marked, the context node is not found again as the ancestor of a
        // later one, whose walk stops there.
        if (node.ns == 0) markOnce(node.index);
        if (passes(node, step)) out.push_back(node);
      }
      break;
    }
    case Axis::FollowingSibling:
    case Axis::PrecedingSibling: {
      // Of the context nodes under one parent, the first reaches all the
      // following siblings, the last all the preceding ones.
      newMarks();
      const bool following = step.axis == Axis::FollowingSibling;
      for (std::size_t i = 0; i < from.size(); ++i) {
        // Preceding siblings are taken from the last context node back, so the first one seen
        // under a parent is the one that reaches furthest.
        const Node node = following ? from[i] : from[from.size() - 1 - i];
        // The document node, a namespace node and an attribute have no siblings.
        const std::uint32_t parent = node.ns ? kNoNode : tree_.nav().parent(node.index);
        if (parent == kNoNode || tree_.kind(node) == NodeKind::Attribute) continue;
        if (!markOnce(parent)) continue;
        collect(node, step, out);
      }
      // Found from the last context node back, the preceding siblings are
      // in reverse document order unless one parent's lie among another's.
      if (!following) std::reverse(out.begin(), out.end());
      break;
    }
    case Axis::Following: {
      // The context node whose following nodes begin first reaches them all.
      Node first = from.front();
      std::uint32_t begin = kNoNode;
      for (Node node : from) {
        // The first context node need not reach the most: one spanning 2 to 10 starts at 10, while
        // its child spanning 3 to 4 starts at 4.
        const std::uint32_t start = node.ns ? node.index + 1 : tree_.end(node.index);
        if (start < begin) begin = start, first = node;
      }
      collect(first, step, out);
      break;
    }
    case Axis::Preceding:
      // The last context node reaches every node another one would, nearest
      // first: reversed, they are in document order.
      collect(from.back(), step, out);
      std::reverse(out.begin(), out.end());
      break;
    default:
      // Several children share a parent, and nested context nodes interleave their children; order
      // below removes the repeats and sorts.
      for (Node node : from) collect(node, step, out);
      break;
  }
  order(out);
  // Filtering the merged set works because positional steps have returned above; a position here
  // would count over all context nodes' results.
  for (std::uint32_t predicate : step.predicates) filter(out, predicate);
  return out;
}

}  // namespace kx::tool::xpath
