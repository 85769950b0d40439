// Shared pieces of the allocation-failure scenarios.
#pragma once

#include <stdint.h>

#include <gtest/gtest.h>

#include "KestXMLDrv.h"
#include "injection.hpp"
#include "tree_build.hpp"
#include "trees.hpp"

namespace kxtest {

// What an out-argument holds before the call: a failure must leave it so.
template <class T>
T *untouched() {
  return reinterpret_cast<T *>(uintptr_t(0x5EED0));
}

// A root with attributes (one holding a double quote), a content beside
// its children, children with and without content, a run of siblings, a
// nested chain, characters outside ASCII and a content written as CDATA.
inline std::vector<NodePlan> samplePlan() {
  NodePlan level{"level", "bottom"};
  for (int i = 0; i < 5; ++i) level = NodePlan{"level", nullptr, {}, {level}};
  NodePlan list{"list"};
  for (int i = 0; i < 4; ++i) list.children.push_back({"item", "x", {{"n", "v"}}});
  return {{"config",
           "ignored beside children",
           {{"id", "1"}, {"quote", "say \"hi\""}},
           {{"name", "box \xC3\xBC"},
            {"debug"},
            list,
            level,
            {"empty", ""},
            {"script", "a < b && c"}}}};
}
inline XML_NODE2 *sampleTree2(uint32_t tag) { return buildV2(samplePlan(), tag); }
inline XML_NODE *sampleTree1() { return buildV1(samplePlan()); }

}  // namespace kxtest
