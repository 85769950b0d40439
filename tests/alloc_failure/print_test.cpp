// The debug printers with each allocation failing in turn: they report
// nothing, so what counts is that they neither crash nor leave blocks.
#include "scenario.hpp"

namespace kxtest {
namespace {

using alloc::armed;
using alloc::exhaust;

TEST(AllocationFailure, PrintersLeaveNothingAllocated) {
  for (uint32_t tag : kTextTags) {
    Tree tree(sampleTree2(tag));
    captureStdout([&] {
      exhaust([&](size_t n) { return armed(n, [&] { internalDebugPrintNode2(tree.get()); }); });
    });
  }
  XML_NODE *tree1 = sampleTree1();
  captureStdout([&] {
    exhaust([&](size_t n) { return armed(n, [&] { internalDebugPrintNode(tree1); }); });
    exhaust(
        [&](size_t n) { return armed(n, [&] { DebugPrintNode(&gParserInternalXML, tree1); }); });
  });
  internalFreeXMLData(tree1);
}

}  // namespace
}  // namespace kxtest
