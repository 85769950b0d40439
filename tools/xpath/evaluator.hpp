// One evaluation of a read expression over one document. The evaluation
// recurses only along the expression, whose nesting the reading bounds;
// the document is walked by its numbering, never by recursion.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "xpath/program.hpp"
#include "xpath/tree.hpp"
#include "xpath/value.hpp"

namespace kx::tool::xpath {

struct Context {
  Node node;
  std::size_t position = 1;
  std::size_t size = 1;
};

class Evaluator {
 public:
  Evaluator(const Program &program, const Navigator &nav, std::uint64_t budget = 0)
      : program_(program), tree_(nav), budget_(budget ? budget : UINT64_MAX) {}

  Value eval(std::uint32_t index, const Context &context);

  // The conversions of the core library's string(), number() and boolean().
  std::string string(const Value &value);
  double number(const Value &value);
  bool boolean(const Value &value) const;

 private:
  NodeSet path(const Expr &expr, const Context &context);
  NodeSet step(const NodeSet &from, const Step &step);
  // The nodes of the step's axis from one node that pass its node test, in
  // the axis's order: nearest first.
  void collect(Node from, const Step &step, NodeSet &out);
  bool passes(Node node, const Step &step) const;
  // Keeps the nodes for which the predicate holds at their position.
  void filter(NodeSet &nodes, std::uint32_t predicate);

  Value call(const Expr &expr, const Context &context);
  bool compare(const Value &left, Operator op, const Value &right);
  bool compareNodes(const NodeSet &nodes, Operator op, const Value &scalar);
  bool compareNodeSets(const NodeSet &left, Operator op, const NodeSet &right);
  bool lang(Node node, std::string_view wanted);

  std::string stringOf(Node node) {
    std::string scratch;
    const std::string_view view = valueOf(node, scratch);
    return view.data() == scratch.data() ? std::move(scratch) : std::string(view);
  }
  double numberOf(Node node) {
    std::string scratch;
    return stringToNumber(valueOf(node, scratch));
  }

  // Units of work: a node looked at, a subexpression evaluated.
  void spend(std::uint64_t units = 1) const;
  // A node's string-value, its cost the size of the subtree it is read from.
  std::string_view valueOf(Node node, std::string &scratch) const {
    spend(1 + tree_.nav().end(node.index) - node.index);
    return tree_.stringValue(node, scratch);
  }
  // Marks on the numbered nodes, for one step at a time: a fresh round
  // clears them all at once.
  void newMarks();
  bool markOnce(std::uint32_t index);
  // normalize(), in time linear in the document where the nodes are many.
  void order(NodeSet &nodes);

  const Program &program_;
  Tree tree_;
  mutable std::uint64_t budget_;
  std::vector<std::uint32_t> marks_;
  std::uint32_t round_ = 0;
};

// Sorts into document order and drops duplicates, unless already so.
void normalize(NodeSet &nodes);

}  // namespace kx::tool::xpath
