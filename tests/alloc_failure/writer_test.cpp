// Both version-2 writers, their element-text steps, node creation and the
// marking operations with each allocation failing in turn.
#include "scenario.hpp"

namespace kxtest {
namespace {

using alloc::armed;
using alloc::exhaust;

// Runs each writer, node creation and marking call again and again with a different allocation
// failing each time, and checks that a failed run reports it and leaves its output alone. Each
// lambda given to exhaust makes one call inside armed and returns the attempts armed counted.
// Attempts at or above n mean the failure was reached; fewer mean the call ran to its end.
// Building and freeing stay outside armed, so the failure falls on the call under test.
const KEST_EFI_XML_PROTOCOL2 *const This = &gParserInternalXML2;

struct Tree2 {
  XML_NODE2 *root;
  ~Tree2() { FreeXMLData2(nullptr, root); }
};

TEST(AllocationFailure, ProtocolWritersFailWholeAndLeaveTheResultAlone) {
  for (uint32_t tag : kTextTags)
    for (auto write : {NodeToXMLv2, NodeToXMLv2wIndents_Comments}) {
      // Kept outside exhaust so the first run that completes sets the text later ones must match.
      // If it is still empty at the end, no run succeeded.
      std::u32string expected;
      exhaust([&](size_t n) {
        // A fresh tree each time: the indented writer takes markers off.
        Tree2 tree{sampleTree2(tag)};
        EXPECT_EQ(MarkNodeCommentedWithText2(This, tree.root->Children->Next, "off"), EFI_SUCCESS);
        // A marker pointer rather than null, so a writer that stored null on failure would be
        // noticed too.
        XML_STRING *result = untouched<XML_STRING>();
        EFI_STATUS status = EFI_SUCCESS;
        size_t attempts = armed(n, [&] { status = write(This, tree.root, tag, &result); });
        if (attempts >= n) {
          EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
          EXPECT_EQ(result, untouched<XML_STRING>());
        } else {
          EXPECT_EQ(status, EFI_SUCCESS);
          if (expected.empty()) expected = unitsOf(result);
          EXPECT_EQ(unitsOf(result), expected);
          xmlstringfree(result);
        }
        return attempts;
      });
      EXPECT_FALSE(expected.empty());
    }
}

TEST(AllocationFailure, ElementTextStepsGiveNullOnFailure) {
  for (uint32_t tag : kTextTags)
    for (auto write : {NodeToXMLv2wPrefix, NodeToXMLv2wPrefix_Indents_Comments}) {
      // One tree serves every round here, so these steps must leave it fit to be written again.
      Tree2 tree{sampleTree2(tag)};
      exhaust([&](size_t n) {
        XML_STRING *text = nullptr;
        size_t attempts = armed(n, [&] { text = write(tree.root, tag, nullptr); });
        EXPECT_EQ(text == nullptr, attempts >= n);
        xmlstringfree(text);
        return attempts;
      });
    }
}

TEST(AllocationFailure, NodeCreationAndMarkingChangeNothingOnFailure) {
  for (uint32_t tag : kTextTags) {
    XML_STRING *name = makeString(tag, U"n\u00E9");
    exhaust([&](size_t n) {
      XML_NODE2 *node = untouched<XML_NODE2>();
      EFI_STATUS status = EFI_SUCCESS;
      size_t attempts = armed(n, [&] { status = CreateXMLNode2(This, name, &node); });
      if (attempts >= n) {
        EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
        EXPECT_EQ(node, untouched<XML_NODE2>());
      } else {
        EXPECT_EQ(status, EFI_SUCCESS);
        FreeXMLData2(This, node);
      }
      return attempts;
    });
    xmlstringfree(name);
  }
  for (bool withText : {false, true}) {
    exhaust([&](size_t n) {
      Tree2 tree{sampleTree2(XML_ENC_UTF8)};
      // Taken before the call, so a failed marking that had already put a new attribute at the
      // head of the list would show.
      XML_ATTRIBUTE2 *before = tree.root->Attributes;
      EFI_STATUS status = EFI_SUCCESS;
      size_t attempts = armed(n, [&] {
        status = withText ? MarkNodeCommentedWithText2(This, tree.root, "why")
                          : MarkNodeCommented2(This, tree.root);
      });
      if (attempts >= n) {
        EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
        EXPECT_EQ(tree.root->Attributes, before);
      } else {
        EXPECT_EQ(status, EFI_SUCCESS);
      }
      return attempts;
    });
  }
}

}  // namespace
}  // namespace kxtest
