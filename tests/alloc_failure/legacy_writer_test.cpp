// The legacy 8-bit writer and its buffer renewal with each allocation
// failing in turn.
#include <string.h>

#include <string>

#include "scenario.hpp"

namespace kxtest {
namespace {

using alloc::armed;
using alloc::exhaust;

TEST(AllocationFailure, LegacyWriterGivesNullAndReleasesItsParts) {
  XML_NODE *tree = sampleTree1();
  for (bool declaration : {true, false}) {
    std::string expected;
    exhaust([&](size_t n) {
      char *text = nullptr;
      size_t attempts =
          armed(n, [&] { text = declaration ? internalNodeToXML(tree) : nodeToXML2(tree, ""); });
      EXPECT_EQ(text == nullptr, attempts >= n);
      if (text && expected.empty()) expected = text;
      if (text) {
        EXPECT_EQ(expected, text);
      }
      free(text);
      return attempts;
    });
  }
  internalFreeXMLData(tree);
  exhaust([&](size_t n) {
    uint64_t count = 0;
    char *buffer = strdup("kept");
    char *renewed = nullptr;
    size_t attempts = armed(n, [&] { renewed = checkforoverflow(&count, buffer); });
    // The old buffer goes in every case; a renewal holds the same text.
    if (attempts >= n) {
      EXPECT_EQ(renewed, nullptr);
    } else {
      EXPECT_STREQ(renewed, "kept");
      EXPECT_EQ(count, 4096u);
    }
    free(renewed);
    return attempts;
  });
}

}  // namespace
}  // namespace kxtest
