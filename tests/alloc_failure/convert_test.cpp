// Re-encoding a tree into every tag, through the protocol operation and its
// three workers, with each allocation failing in turn.
#include "scenario.hpp"

namespace kxtest {
namespace {

using alloc::armed;
using alloc::exhaust;

TEST(AllocationFailure, ReEncodingFailsWholeAndLeavesNoPartialCopy) {
  for (uint32_t from : kTextTags) {
    Tree tree(sampleTree2(from));
    for (uint32_t to : kTextTags) {
      exhaust([&](size_t n) {
        XML_NODE2 *copy = untouched<XML_NODE2>();
        EFI_STATUS status = EFI_SUCCESS;
        size_t attempts = armed(
            n, [&] { status = ConvertEncodingXML2(&gParserInternalXML2, tree.get(), to, &copy); });
        if (attempts >= n) {
          EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
          // Documented: the out node holds NULL when the copy failed.
          EXPECT_TRUE(copy == nullptr || copy == untouched<XML_NODE2>());
        } else {
          EXPECT_EQ(status, EFI_SUCCESS);
          FreeXMLData2(nullptr, copy);
        }
        return attempts;
      });
      auto worker = from == XML_ENC_CHAR8  ? ConvertAsciitonewEncoding
                    : from == XML_ENC_UTF8 ? ConvertUtf8tonewEncoding
                                           : ConvertwchartonewEncoding;
      exhaust([&](size_t n) {
        XML_NODE2 *copy = nullptr;
        size_t attempts = armed(n, [&] { copy = worker(tree.get(), to); });
        EXPECT_EQ(copy == nullptr, attempts >= n);
        FreeXMLData2(nullptr, copy);
        return attempts;
      });
    }
  }
}

}  // namespace
}  // namespace kxtest
