// Re-encoding a tree, and writing a tree straight into another encoding.
#include <gtest/gtest.h>

#include "KestXMLDrv.h"
#include "tree_build.hpp"
#include "tree_equal.hpp"
#include "trees.hpp"

namespace {

using kxtest::Element;
using kxtest::String;
using kxtest::Tree;

// Copies small hand-built trees from one text encoding to another and compares each copy with a
// tree built directly in the target encoding, so the expected text never passes through the
// converter. Where a source must survive the copy, it is compared with a freshly built twin.
// Refused calls are checked through a preset out pointer that has to stay as it was. The last test
// ties conversion to the writers: writing straight into another encoding must give the same units
// as converting first and writing afterwards.
const KEST_EFI_XML_PROTOCOL2 *const v2 = &gParserInternalXML2;

// Characters of one, two, three and four UTF-8 bytes, in every kind of string.
Element sample(bool narrowed) {
  // The narrowed form is what 8-bit text can hold: U+00E9 fits, while U+0141 and U+1F600 each
  // become one '?', so three characters stay three.
  const std::u32string wide = narrowed ? U"?\u00e9?" : U"\u0141\u00e9\U0001F600";
  // Child b has an empty content and c has none at all; a copy must keep the two apart, as it must
  // keep the empty value of j.
  return {U"r", {}, {{U"k", wide}, {U"j", U""}}, {{U"a" + wide, U"x" + wide}, {U"b", U""}, {U"c"}}};
}

TEST(Reencoding, EveryPairOfEncodingsKeepsEveryCharacterTheTargetCanHold) {
  for (uint32_t from : kxtest::kTextTags) {
    for (uint32_t to : kxtest::kTextTags) {
      SCOPED_TRACE(testing::Message() << from << " -> " << to);
      // Loss on either side narrows the result: an 8-bit source has lost the characters before the
      // conversion starts, an 8-bit target loses them during it.
      const bool narrowed = from == XML_ENC_CHAR8 || to == XML_ENC_CHAR8;
      Tree source = kxtest::build(sample(from == XML_ENC_CHAR8), from);
      XML_NODE2 *copy = nullptr;
      ASSERT_EQ(v2->ConvertEncodingXML2(v2, source.get(), to, &copy), EFI_SUCCESS);
      Tree owned(copy);
      EXPECT_NE(copy, source.get());
      // The temporary expected tree lives until the end of this full expression, so its raw
      // pointer stays valid for the whole comparison.
      EXPECT_TRUE(kxtest::equalTrees(kxtest::build(sample(narrowed), to).get(), copy));
      EXPECT_EQ(copy->Name->Encoding, to);
      EXPECT_EQ(copy->Attributes->Next->Value->Encoding, to);
      EXPECT_EQ(kxtest::linkFaults(copy), "");
      // Compares the source with a twin built the same way, which shows that the conversion left
      // its input untouched.
      EXPECT_TRUE(kxtest::equalTrees(kxtest::build(sample(from == XML_ENC_CHAR8), from).get(),
                                     source.get()));
    }
  }
}

TEST(Reencoding, BadUtf8BecomesReplacementCharacters) {
  Tree source = kxtest::build({U"r", U"xx"}, XML_ENC_UTF8);
  // Turns the second x into 0x80, a UTF-8 continuation byte with no lead byte before it, so the
  // decoder has to replace that one byte and keep the x in front.
  static_cast<unsigned char *>(source->Content->Data)[1] = 0x80;
  XML_NODE2 *copy = nullptr;
  ASSERT_EQ(ConvertEncodingXML2(v2, source.get(), XML_ENC_WCHAR, &copy), EFI_SUCCESS);
  Tree owned(copy);
  EXPECT_EQ(kxtest::unitsOf(copy->Content), U"x\uFFFD");
}

TEST(Reencoding, NamelessNodesBelowTheRootAreCopiedWithTheirSubtreesAndSiblings) {
  Tree source = kxtest::build({U"r", {}, {}, {{U"a", {}, {}, {{U"b"}}}, {U"c"}}}, XML_ENC_CHAR8);
  // The exchange clears the field before the string is freed, so the tree holds no dangling name
  // when it is released later. The root keeps its name, because a nameless root is refused.
  xmlstringfree(std::exchange(source->Children->Name, nullptr));
  XML_NODE2 *copy = nullptr;
  ASSERT_EQ(ConvertEncodingXML2(v2, source.get(), XML_ENC_UTF8, &copy), EFI_SUCCESS);
  Tree owned(copy);
  EXPECT_TRUE(kxtest::equalTrees(source.get(), copy));
  EXPECT_EQ(copy->Children->Name, nullptr);
}

TEST(Reencoding, StatusesLeaveTheOutNodeAlone) {
  Tree source = kxtest::build({U"r"}, XML_ENC_CHAR8);
  // An address that is never followed. It differs from null, so a call that merely cleared the out
  // pointer on failure would be noticed too.
  XML_NODE2 *const preset = reinterpret_cast<XML_NODE2 *>(0x1);
  XML_NODE2 *copy = preset;
  EXPECT_EQ(ConvertEncodingXML2(nullptr, source.get(), 2, &copy), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ConvertEncodingXML2(v2, nullptr, 2, &copy), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ConvertEncodingXML2(v2, source.get(), 2, nullptr), EFI_INVALID_PARAMETER);
  for (uint32_t target : {0u, 3u, 5u, 7u, 9u})
    EXPECT_EQ(ConvertEncodingXML2(v2, source.get(), target, &copy), EFI_UNSUPPORTED);
  // Changes the tag on the root's name alone. That is enough to refuse the supported target 1, and
  // also target 7, which equals the source tag.
  source->Name->Encoding = 7;
  for (uint32_t target : {1u, 7u})
    EXPECT_EQ(ConvertEncodingXML2(v2, source.get(), target, &copy), EFI_UNSUPPORTED);
  xmlstringfree(std::exchange(source->Name, nullptr));
  EXPECT_EQ(ConvertEncodingXML2(v2, source.get(), 2, &copy), EFI_INVALID_PARAMETER);
  EXPECT_EQ(copy, preset);
}

TEST(Reencoding, WorkersGiveDatalessStringsForATagWithoutText) {
  Tree source = kxtest::build({U"r", U"x", {{U"k", U"v"}}}, XML_ENC_CHAR8);
  // The workers are called directly with target 9, without the tag check that makes
  // ConvertEncodingXML2 refuse it. They still return a complete node, whose strings carry the tag
  // and null data.
  for (auto worker :
       {ConvertAsciitonewEncoding, ConvertUtf8tonewEncoding, ConvertwchartonewEncoding}) {
    Tree copy(worker(source.get(), 9));
    ASSERT_NE(copy, nullptr);
    for (const XML_STRING *s :
         {copy->Name, copy->Content, copy->Attributes->Name, copy->Attributes->Value}) {
      EXPECT_EQ(s->Encoding, 9u);
      EXPECT_EQ(s->Data, nullptr);
    }
  }
  EXPECT_EQ(ConvertAsciitonewEncoding(nullptr, 1), nullptr);
}

// Writing a tree in another encoding is the same as re-encoding it first.
TEST(Reencoding, WritingAcrossEncodingsEqualsReencodingFirst) {
  for (uint32_t from : kxtest::kTextTags) {
    for (uint32_t to : kxtest::kTextTags) {
      for (auto op : {v2->NodeToXMLv2, v2->NodeToXMLv2wIndents_Comments}) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        Tree direct = kxtest::build(sample(from == XML_ENC_CHAR8), from);
        // The marker goes in before the copy is made, so both trees carry it and its text gets
        // converted as well. The tree is rebuilt for each writer because the indented one consumes
        // markers.
        ASSERT_EQ(MarkNodeCommentedWithText2(v2, direct->Children, "note--"), EFI_SUCCESS);
        XML_NODE2 *copy = nullptr;
        ASSERT_EQ(ConvertEncodingXML2(v2, direct.get(), to, &copy), EFI_SUCCESS);
        Tree reencoded(copy);
        XML_STRING *a = nullptr, *b = nullptr;
        ASSERT_EQ(op(v2, direct.get(), to, &a), EFI_SUCCESS);
        ASSERT_EQ(op(v2, reencoded.get(), to, &b), EFI_SUCCESS);
        String ownedA(a), ownedB(b);
        EXPECT_EQ(kxtest::unitsOf(a), kxtest::unitsOf(b));
      }
    }
  }
}

}  // namespace
