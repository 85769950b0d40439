// The elements a path selects, found in one walk of the tree in document
// order. Each node is visited once; what it matched of the path's steps is
// kept per level on an explicit stack, so neither the cost nor the stack
// follows anything but the tree's size, however deep it is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "nodes/nodes.hpp"
#include "nodes/path.hpp"

namespace kx::tool {

template <class Nodes>
class PathMatcher {
 public:
  using Node = typename Nodes::Node;

  PathMatcher(const Path &path, const LibraryStrings &strings) {
    // Widening a query asks the library, so only the words a predicate compares are made queries.
    const auto query = [&](bool wanted, const std::string &text) {
      return wanted ? std::optional<TextQuery>(std::in_place, text, strings) : std::nullopt;
    };
    for (const Step &step : path.steps) {
      Compiled compiled{
          step.axis,
          step.name ? std::optional<TextQuery>(std::in_place, *step.name, strings) : std::nullopt,
          {}};
      for (const Predicate &predicate : step.predicates) {
        compiled.predicates.push_back(
            {predicate.kind, predicate.position,
             query(predicate.kind != Predicate::Kind::Position, predicate.attribute),
             query(predicate.kind == Predicate::Kind::AttributeEquals, predicate.value),
             counters_});
        if (predicate.kind == Predicate::Kind::Position) ++counters_;
      }
      steps_.push_back(std::move(compiled));
    }
  }

  // The elements among root and the siblings after it, and below them,
  // that the last step reaches.
  std::vector<Node *> elements(Node *root) {
    const std::size_t width = steps_.size() + 1;
    std::vector<Node *> found;
    // Level 0 stands for the document itself: it has matched no step and
    // is the start of every path.
    std::vector<Node *> cursor{root};
    matched_.assign(2 * width, 0);
    reached_.assign(2 * width, 0);
    counts_.assign(2 * counters_, 0);
    matched_[0] = reached_[0] = 1;
    while (!cursor.empty()) {
      Node *node = cursor.back();
      if (!node) {
        cursor.pop_back();
        if (!cursor.empty()) cursor.back() = cursor.back()->Next;
        continue;
      }
      const std::size_t level = cursor.size();
      grow(level + 1, width);
      const bool last = visit(*node, level, width);
      if (last) found.push_back(node);
      if (node->Children && leadsOn(level, width)) {
        std::fill_n(counts_.begin() + static_cast<std::ptrdiff_t>(level * counters_), counters_, 0);
        cursor.push_back(node->Children);
      } else {
        cursor.back() = node->Next;
      }
    }
    return found;
  }

 private:
  struct CompiledPredicate {
    Predicate::Kind kind;
    std::size_t position;
    std::optional<TextQuery> attribute;  // none for a position
    std::optional<TextQuery> value;      // only where the attribute's value is compared
    std::size_t counter;
  };
  struct Compiled {
    Axis axis;
    std::optional<TextQuery> name;
    std::vector<CompiledPredicate> predicates;
  };

  void grow(std::size_t levels, std::size_t width) {
    if (matched_.size() >= levels * width) return;
    const std::size_t size = std::max(levels, 2 * matched_.size() / width);
    matched_.resize(size * width);
    reached_.resize(size * width);
    counts_.resize(size * counters_);
  }

  // Fills in the node's row at `level` from its parent's row; true when the
  // node matches the whole path.
  bool visit(const Node &node, std::size_t level, std::size_t width) {
    const unsigned char *parentMatched = &matched_[(level - 1) * width];
    const unsigned char *parentReached = &reached_[(level - 1) * width];
    unsigned char *selfMatched = &matched_[level * width];
    unsigned char *selfReached = &reached_[level * width];
    std::size_t *counts = counters_ ? &counts_[(level - 1) * counters_] : nullptr;
    selfMatched[0] = 0;
    selfReached[0] = parentReached[0];
    for (std::size_t i = 1; i < width; ++i) {
      const Compiled &step = steps_[i - 1];
      const bool context = step.axis == Axis::Child ? parentMatched[i - 1]
                           : step.axis == Axis::Descendant
                               ? parentReached[i - 1]
                               : selfMatched[i - 1] || parentReached[i - 1];
      selfMatched[i] = context && passes(step, node, counts);
      selfReached[i] = selfMatched[i] || parentReached[i];
    }
    return selfMatched[width - 1];
  }

  // Whether the node passes the step's name test and its predicates before
  // the one at `upTo`. The counts are those of the node's siblings so far.
  bool passes(const Compiled &step, const Node &node, std::size_t *counts,
              std::size_t upTo = SIZE_MAX) const {
    if (!Nodes::named(node)) return false;
    if (step.name && !Nodes::nameIs(node, *step.name)) return false;
    for (std::size_t k = 0; k < step.predicates.size() && k < upTo; ++k) {
      const CompiledPredicate &predicate = step.predicates[k];
      switch (predicate.kind) {
        case Predicate::Kind::Position:
          if (++counts[predicate.counter] != predicate.position) return false;
          break;
        case Predicate::Kind::Last:
          if (!lastToPass(step, node, counts, k)) return false;
          break;
        case Predicate::Kind::HasAttribute:
          if (!Nodes::attribute(node, *predicate.attribute)) return false;
          break;
        case Predicate::Kind::AttributeEquals: {
          const auto *attribute = Nodes::attribute(node, *predicate.attribute);
          if (!attribute || !Nodes::valueIs(*attribute, *predicate.value)) return false;
          break;
        }
      }
    }
    return true;
  }

  // Whether no later sibling passes what comes before the predicate at k.
  // The first one that does ends the look, so a run of siblings that all
  // pass costs one look each and the last one a look to the end.
  bool lastToPass(const Compiled &step, const Node &node, const std::size_t *counts,
                  std::size_t k) const {
    std::vector<std::size_t> ahead(counts, counts + counters_);
    for (const Node *next = node.Next; next; next = next->Next) {
      if (passes(step, *next, ahead.data(), k)) return false;
    }
    return true;
  }

  // Whether anything below the node at `level` can still match: a subtree
  // that no step can reach is not walked.
  bool leadsOn(std::size_t level, std::size_t width) const {
    const unsigned char *selfMatched = &matched_[level * width];
    const unsigned char *selfReached = &reached_[level * width];
    for (std::size_t i = 0; i + 1 < width; ++i) {
      const Axis next = steps_[i].axis;
      if (next == Axis::Child ? selfMatched[i] : selfReached[i]) return true;
    }
    return false;
  }

  std::vector<Compiled> steps_;
  std::size_t counters_ = 0;
  // One row per level of the walk: which steps the node there has matched,
  // and which steps it or one of its ancestors has matched.
  std::vector<unsigned char> matched_, reached_;
  // Per level, the position counters of the children being walked there.
  std::vector<std::size_t> counts_;
};

}  // namespace kx::tool
