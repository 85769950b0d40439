// The version-1 records, tree conversions and marking with each allocation
// failing in turn.
#include "scenario.hpp"

namespace kxtest {
namespace {

using alloc::armed;
using alloc::exhaust;

const KEST_EFI_XML_PROTOCOL *const This = &gParserInternalXML;

TEST(AllocationFailure, TreeConversionsGiveNullAndReleaseTheirPart) {
  XML_NODE *tree1 = sampleTree1();
  // Every run converts the same source tree, so a conversion must leave it usable even when it
  // fails halfway. Whatever part of the copy exists by then has to be released by the conversion
  // itself, because the caller gets only NULL.
  exhaust([&](size_t n) {
    XML_NODE2 *copy = nullptr;
    size_t attempts = armed(n, [&] { copy = convertXML1toXML2(tree1, nullptr); });
    EXPECT_EQ(copy == nullptr, attempts >= n);
    FreeXMLData2(nullptr, copy);
    return attempts;
  });
  internalFreeXMLData(tree1);
  for (uint32_t tag : kTextTags) {
    XML_NODE2 *tree2 = sampleTree2(tag);
    exhaust([&](size_t n) {
      XML_NODE *copy = nullptr;
      size_t attempts = armed(n, [&] { copy = convertXML2toXML1(tree2); });
      EXPECT_EQ(copy == nullptr, attempts >= n);
      internalFreeXMLData(copy);
      return attempts;
    });
    FreeXMLData2(nullptr, tree2);
  }
}

TEST(AllocationFailure, Version1CreationAndMarking) {
  exhaust([&](size_t n) {
    // Starting from the marker address rather than NULL proves that a failing call stores NULL
    // itself, unlike ParseDoc, which leaves the pointer alone.
    XML_NODE *node = untouched<XML_NODE>();
    EFI_STATUS status = EFI_SUCCESS;
    size_t attempts = armed(n, [&] { status = CreateXMLNode(This, "node", &node); });
    if (attempts >= n) {
      EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
      // Documented: the out node then holds NULL.
      EXPECT_EQ(node, nullptr);
    } else {
      EXPECT_EQ(status, EFI_SUCCESS);
      EXPECT_EQ(FreeXMLData(This, node), EFI_SUCCESS);
    }
    return attempts;
  });
  for (bool withText : {false, true}) {
    exhaust([&](size_t n) {
      // Marking changes the tree, so each run builds a new one outside the armed call. Freeing it
      // at the end also releases the marker that a successful call attached; otherwise exhaust()
      // would report it as left allocated.
      XML_NODE *tree = sampleTree1();
      XML_ATTRIBUTE *before = tree->Attributes;
      EFI_STATUS status = EFI_SUCCESS;
      size_t attempts = armed(n, [&] {
        status =
            withText ? MarkNodeCommentedWithText(This, tree, "why") : MarkNodeCommented(This, tree);
      });
      if (attempts >= n) {
        EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
        // Comparing the head of the attribute list shows that a failed marking put nothing in
        // front of the existing attributes.
        EXPECT_EQ(tree->Attributes, before);
      } else {
        EXPECT_EQ(status, EFI_SUCCESS);
      }
      internalFreeXMLData(tree);
      return attempts;
    });
  }
}

// Searching and releasing take no memory, so no allocation can fail them.
TEST(AllocationFailure, SearchesAndReleasesAllocateNothing) {
  XML_NODE *tree1 = sampleTree1();
  XML_NODE2 *tree2 = sampleTree2(XML_ENC_UTF8);
  // The search names are made before arming, as building them allocates and would spoil the count
  // of zero.
  String name(makeString(XML_ENC_UTF8, U"name")), id(makeString(XML_ENC_UTF8, U"id"));
  XML_NODE *found1 = nullptr;
  XML_NODE2 *found2 = nullptr;
  XML_ATTRIBUTE *attribute1 = nullptr;
  XML_ATTRIBUTE2 *attribute2 = nullptr;
  EFI_STATUS status[9];
  // One run is enough here: with failAt = 1 the very first allocation would fail, and the attempt
  // count is checked directly instead of through exhaust().
  const size_t attempts = armed(1, [&] {
    status[0] = GetNodeByNameDepthFirst(This, tree1, "name", &found1);
    // Only the root is called "config", so success requires the search to consider the start node
    // itself, not just its descendants.
    status[1] = GetNodeByNameBreadthFirst(This, tree1, "config", &found1);
    status[2] = GetAttributeByName(This, tree1, "id", &attribute1);
    status[3] = GetNodeByNameDepthFirstXML2(&gParserInternalXML2, tree2, name.get(), &found2);
    status[4] = GetNodeByNameBreadthFirstXML2(&gParserInternalXML2, tree2, name.get(), &found2);
    status[5] = GetAttributeByName2(&gParserInternalXML2, tree2, id.get(), &attribute2);
    status[6] = FreeXMLAttributes(This, tree1->Attributes);
    // The attributes were just released on their own, so the pointer is cleared before the tree
    // goes; otherwise freeing the tree would reach them a second time.
    tree1->Attributes = nullptr;
    status[7] = FreeXMLData(This, tree1);
    status[8] = FreeXMLData2(&gParserInternalXML2, tree2);
  });
  for (EFI_STATUS s : status) EXPECT_EQ(s, EFI_SUCCESS);
  EXPECT_EQ(attempts, 0u);
}

}  // namespace
}  // namespace kxtest
