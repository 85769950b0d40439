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
      XML_NODE *tree = sampleTree1();
      XML_ATTRIBUTE *before = tree->Attributes;
      EFI_STATUS status = EFI_SUCCESS;
      size_t attempts = armed(n, [&] {
        status = withText ? MarkNodeCommentedWithText(This, tree, "why") : MarkNodeCommented(This, tree);
      });
      if (attempts >= n) {
        EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
        EXPECT_EQ(tree->Attributes, before);
      } else {
        EXPECT_EQ(status, EFI_SUCCESS);
      }
      internalFreeXMLData(tree);
      return attempts;
    });
  }
}

}  // namespace
}  // namespace kxtest
