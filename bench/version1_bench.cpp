// Per-node cost of the version-1 walks on flat and deep trees of two
// sizes; a cost that grows with the size would show as a ratio well above
// 1 between the two rows of a shape.
//   bench_version1 [nodes]   (default 1000000; the second size is 10x)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KestXMLDrv.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds the list from its far end: each new node takes the chain so far as its child or its next
// sibling, so no step walks the tree and building stays linear. With count 3 and deep set, the
// last node made is the root, two levels above the first. A count of 0 gives null.
XML_NODE *makeTree(size_t count, bool deep) {
  XML_NODE *first = nullptr;
  for (size_t i = 0; i < count; ++i) {
    XML_NODE *node = internalCreateXMLNode("e");
    (deep ? node->Children : node->Next) = first;
    first = node;
  }
  return first;
}

// The same shape as a document: n nested or n sibling elements.
std::string makeDocument(size_t count, bool deep) {
  std::string text = "<?xml version=\"1.0\"?>";
  if (deep) {
    for (size_t i = 0; i < count; ++i) text += "<e>";
    for (size_t i = 0; i < count; ++i) text += "</e>";
  } else {
    // A document may have only one root element, so the siblings need a wrapper; it is not
    // included in the count the times are divided by.
    text += "<r>";
    for (size_t i = 0; i < count; ++i) text += "<e/>";
    text += "</r>";
  }
  return text;
}

// Runs step once, with no warm-up or repeat, and spreads its wall time over count, which must not
// be 0: 50 ms over 1,000,000 nodes is 50 ns.
double nsPerNode(size_t count, const std::function<void()> &step) {
  const auto start = Clock::now();
  step();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
         static_cast<double>(count);
}

struct Row {
  std::string step;
  double ns[2];
};

}  // namespace

int main(int argc, char **argv) {
  const size_t base = argc > 1 ? strtoull(argv[1], nullptr, 10) : 1000000;
  const KEST_EFI_XML_PROTOCOL *v1 = &gParserInternalXML;
  for (bool deep : {false, true}) {
    // The order is fixed by the numeric indexes used below, so a step added or moved here must be
    // renumbered there.
    std::vector<Row> rows = {{"ParseDoc", {}},           {"internalParseDoc", {}},
                             {"convertXML1toXML2", {}},  {"convertXML2toXML1", {}},
                             {"NodeToXML", {}},          {"internalNodeToXML", {}},
                             {"internalFreeXMLData", {}}};
    for (int size = 0; size < 2; ++size) {
      const size_t count = size ? base * 10 : base;
      const std::string document = makeDocument(count, deep);
      XML_NODE *parsed = nullptr;
      rows[0].ns[size] = nsPerNode(count, [&] { v1->ParseDoc(v1, document.c_str(), &parsed); });
      // Released outside the timed step, and before the next parse overwrites the pointer.
      internalFreeXMLData(parsed);
      rows[1].ns[size] = nsPerNode(count, [&] { parsed = internalParseDoc(document.c_str()); });
      internalFreeXMLData(parsed);
      XML_NODE *tree = makeTree(count, deep);
      XML_NODE2 *wide = nullptr;
      XML_NODE *back = nullptr;
      char *text = nullptr;
      rows[2].ns[size] = nsPerNode(count, [&] { wide = convertXML1toXML2(tree, nullptr); });
      // Takes the tree the step before made, so these two cannot be swapped.
      rows[3].ns[size] = nsPerNode(count, [&] { back = convertXML2toXML1(wide); });
      FreeXMLData2(nullptr, wide);
      internalFreeXMLData(back);
      rows[4].ns[size] = nsPerNode(count, [&] { v1->NodeToXML(v1, tree, &text); });
      free(text);
      rows[5].ns[size] = nsPerNode(count, [&] { text = internalNodeToXML(tree); });
      free(text);
      // Timed last because the conversion and both writers above still read this tree.
      rows[6].ns[size] = nsPerNode(count, [&] { internalFreeXMLData(tree); });
    }
    printf("%s tree, ns per node at %zu and %zu nodes (ratio)\n", deep ? "deep" : "flat", base,
           base * 10);
    // Linear work keeps the ratio near 1; quadratic work would bring it near 10.
    for (const Row &r : rows)
      printf("  %-20s %8.1f %8.1f  (%.2f)\n", r.step.c_str(), r.ns[0], r.ns[1], r.ns[1] / r.ns[0]);
  }
  return 0;
}
