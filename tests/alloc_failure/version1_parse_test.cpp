// ParseDoc, the version-2 reading of the document building a version-1
// tree, with each allocation failing in turn.
#include <string>

#include "scenario.hpp"

namespace kxtest {
namespace {

using alloc::armed;
using alloc::exhaust;

TEST(AllocationFailure, ParseDocFailsWhole) {
  const std::string plain =
      "<?xml version=\"1.0\"?><config id=\"1\"><name>box</name><debug/><list><item n=\"1\">x</item>"
      "<item>y</item></list><!-- gone --><a><a>deep</a></a></config>";
  // Little-endian counterpart of the plain document: after the FF FE mark each character comes
  // first and its zero byte second, so '<' becomes 3C 00. Both forms must fail and succeed alike.
  std::string utf16 = "\xFF\xFE";
  for (char c : plain) utf16 += c, utf16 += '\0';
  utf16.append(2, '\0');
  for (const std::string &document : {plain, utf16})
    exhaust([&](size_t n) {
      // The marker address is never dereferenced. Finding it unchanged after a failure shows that
      // ParseDoc wrote neither NULL nor a partly built tree to the caller's pointer.
      XML_NODE *root = untouched<XML_NODE>();
      EFI_STATUS status = EFI_SUCCESS;
      size_t attempts =
          armed(n, [&] { status = ParseDoc(&gParserInternalXML, document.c_str(), &root); });
      if (attempts >= n) {
        EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
        EXPECT_EQ(root, untouched<XML_NODE>());
      } else {
        EXPECT_EQ(status, EFI_SUCCESS);
        EXPECT_EQ(FreeXMLData(&gParserInternalXML, root), EFI_SUCCESS);
      }
      return attempts;
    });
}

}  // namespace
}  // namespace kxtest
