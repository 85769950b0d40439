// Calls on separate trees may run at the same time: many threads parse,
// write, re-encode, search, mark and print trees of their own, each result
// checked against the same call made alone first; and the protocol database
// takes registrations and lookups from many threads at once.
#include <unistd.h>

#include <string.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KestXMLDrv.h"
#include "tree_build.hpp"
#include "trees.hpp"
#include "uefilinux.h"

namespace kxtest {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20;
const KEST_EFI_XML_PROTOCOL2 *const This2 = &gParserInternalXML2;
const KEST_EFI_XML_PROTOCOL *const This1 = &gParserInternalXML;

const char kDocument[] =
    "<?xml version=\"1.0\"?><!-- c --><config id=\"1\" q='a\"b'><name>box</name><debug/>"
    "<list><item n=\"1\">x</item><item n=\"2\"><![CDATA[a<b]]></item></list>"
    "<deep><deep><deep>bottom</deep></deep></deep></config>";

std::vector<NodePlan> treePlan() {
  return {{"config",
           nullptr,
           {{"id", "1"}, {"q", "a\"b"}},
           {{"name", "box"},
            {"debug"},
            {"list", nullptr, {}, {{"item", "x", {{"n", "1"}}}, {"item", "y"}}}}}};
}

// One thread's work on trees of its own; returns what it saw, so every
// thread's outcome can be compared with a run made alone.
std::string work(uint32_t tag) {
  std::string seen;
  Tree tree(buildV2(treePlan(), tag));
  {
    XML_STRING document{XML_ENC_CHAR8, const_cast<char *>(kDocument)};
    XML_NODE2 *parsed = nullptr;
    seen += std::to_string(XMLParseDocv2(This2, &document, &parsed));
    if (parsed) seen += shapeOf(parsed);
    tree.reset(parsed ? parsed : tree.release());
  }
  {
    XML_NODE2 *copy = nullptr;
    seen += std::to_string(ConvertEncodingXML2(This2, tree.get(), tag, &copy));
    tree.reset(copy);
  }
  for (auto write : {NodeToXMLv2, NodeToXMLv2wIndents_Comments}) {
    XML_STRING *text = nullptr;
    seen += std::to_string(write(This2, tree.get(), tag, &text));
    seen += bytesOf(text);
    xmlstringfree(text);
  }
  XML_STRING *query = makeString(tag, U"config");
  XML_NODE2 *found = nullptr;
  seen += std::to_string(GetNodeByNameDepthFirstXML2(This2, tree.get(), query, &found));
  seen += found == tree.get() ? "found" : "lost";
  xmlstringfree(query);
  seen += std::to_string(MarkNodeCommentedWithText2(This2, tree->Children, "off"));
  internalDebugPrintNode2(tree.get());
  XML_NODE *tree1 = convertXML2toXML1(tree.get());
  seen += shapeOf(tree1);
  char *text1 = nullptr;
  seen += std::to_string(NodeToXMLwIndents_Comments(This1, tree1, &text1));
  seen += text1 ? text1 : "";
  free(text1);
  XML_NODE *parsed1 = nullptr;
  seen += std::to_string(ParseDoc(This1, kDocument, &parsed1));
  seen += shapeOf(parsed1);
  FreeXMLData(This1, parsed1);
  DebugPrintNode(This1, tree1);
  internalFreeXMLData(tree1);
  XML_NODE *legacy = internalParseDoc(kDocument);
  char *legacyText = internalNodeToXML(legacy);
  seen += legacyText ? legacyText : "";
  free(legacyText);
  internalFreeXMLData(legacy);
  XML_STRING *wide = xmlstringfromUtf8(XML_ENC_WCHAR, "h\xC3\xA9llo \xF0\x9F\x98\x80", 10);
  wchar_t *units = xmlstringtowchar_t(wide);
  XML_STRING *back = units ? xmlstringfromwchar_t(XML_ENC_UTF8, units, wcslen(units)) : nullptr;
  seen += bytesOf(back);
  xmlstringfree(back);
  free(units);
  xmlstringfree(wide);
  return seen;
}

// Runs body on kThreads threads at once, all released together.
void together(const std::function<void(int)> &body) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      body(t);
    });
  go = true;
  for (std::thread &thread : threads) thread.join();
}

TEST(Concurrency, SeparateTreesAtOnceGiveWhatEachGivesAlone) {
  std::string alone[3];
  captureStdout([&] {
    for (int i = 0; i < 3; ++i) alone[i] = work(kTextTags[i]);
  });
  std::atomic<int> mismatches{0};
  // The listings of many threads go nowhere; only the results count.
  captureStdout([&] {
    together([&](int t) {
      for (int round = 0; round < kRounds; ++round) {
        const int i = (t + round) % 3;
        if (work(kTextTags[i]) != alone[i]) ++mismatches;
      }
    });
  });
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(Concurrency, DatabaseTakesRegistrationsAndLookupsFromManyThreads) {
  static int records[kThreads];
  together([&](int t) {
    EXPECT_EQ(kestXmlLinuxInit(), EFI_SUCCESS);
    EXPECT_EQ(kestXml2LinuxInit(), EFI_SUCCESS);
    EFI_GUID own = {0x7E570000u + uint32_t(t), 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, uint8_t(t)}};
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_EQ(addProtocolInstanceToDB(&own, &records[t], nullptr, 0), 0);
      EXPECT_EQ(addProtocolInstanceToDB(&own, &records[t], nullptr, 0), 0);
      void *found = nullptr;
      EXPECT_EQ(locateProtocolInDB(&own, &found), 0);
      EXPECT_EQ(found, &records[t]);
      found = nullptr;
      // A program linked with the library may hold its own copy of a record
      // (a copy relocation), so the records are compared by content.
      EXPECT_EQ(locateProtocolInDB(&gKestEfiXMLProtocolGuid2, &found), 0);
      EXPECT_TRUE(found && !memcmp(found, &gParserInternalXML2, sizeof gParserInternalXML2));
      EXPECT_EQ(locateProtocolInDB(&gKestEfiXMLProtocolGuid, &found), 0);
      EXPECT_TRUE(found && !memcmp(found, &gParserInternalXML, sizeof gParserInternalXML));
      EXPECT_EQ(removeProtocolInstanceFromDB(&own), 0);
    }
  });
}

}  // namespace
}  // namespace kxtest
