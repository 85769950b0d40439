// The version-1 writers, which write the caller's tree as it stands, with
// each allocation failing in turn.
#include "scenario.hpp"

namespace kxtest {
namespace {

using alloc::armed;
using alloc::exhaust;

const KEST_EFI_XML_PROTOCOL *const This = &gParserInternalXML;

TEST(AllocationFailure, Version1WritersFailWholeAndKeepTheCallersMarker) {
  for (auto write : {NodeToXML, NodeToXMLwIndents_Comments}) {
    XML_NODE *tree = sampleTree1();
    // Marks the root's second child before anything is armed, so the marking adds no allocation
    // points. All runs of one writer then share this tree.
    ASSERT_EQ(MarkNodeCommentedWithText(This, tree->Children->Next, "off"), EFI_SUCCESS);
    std::string expected;
    exhaust([&](size_t n) {
      char *text = untouched<char>();
      EFI_STATUS status = EFI_SUCCESS;
      size_t attempts = armed(n, [&] { status = write(This, tree, &text); });
      if (attempts >= n) {
        EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
        EXPECT_EQ(text, untouched<char>());
      } else {
        EXPECT_EQ(status, EFI_SUCCESS);
        if (expected.empty()) expected = text;
        EXPECT_EQ(expected, text);
        free(text);
      }
      return attempts;
    });
    // Checked after the failing runs as well as the successful one: the marker must still be the
    // node's first attribute, so a writer that takes it off while writing has to put it back on
    // every path.
    EXPECT_STREQ(tree->Children->Next->Attributes->Name, "CMTNODE");
    internalFreeXMLData(tree);
  }
}

}  // namespace
}  // namespace kxtest
