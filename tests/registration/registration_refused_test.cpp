#include <gtest/gtest.h>

#include <cstring>

#include "KestXMLDrv.h"

// Stands in for the platform's database: answers with gAnswer and records
// what it was handed.
static int gAnswer = 0;
static const void *gGuid, *gRecord, *gUnload;
static uint64_t gFlags = ~0ull;

extern "C" int addProtocolInstanceToDB(const void *guid, const void *record, uint64_t (*unload)(),
                                       uint64_t flags) {
  gGuid = guid, gRecord = record, gUnload = reinterpret_cast<const void *>(unload), gFlags = flags;
  return gAnswer;
}

namespace {

TEST(Registration, DatabaseAnswerMapsToStatus) {
  const struct {
    int answer;
    EFI_STATUS status;
  } cases[] = {{0, EFI_SUCCESS}, {1, EFI_ABORTED}, {-1, EFI_ABORTED}};
  for (const auto &c : cases) {
    gAnswer = c.answer;
    EXPECT_EQ(kestXmlLinuxInit(), c.status) << c.answer;
    // Compared by content: a program's copy of exported data may live at
    // another address than the library's own.
    EXPECT_EQ(std::memcmp(gGuid, &gKestEfiXMLProtocolGuid, 16), 0);
    EXPECT_EQ(std::memcmp(gRecord, &gParserInternalXML, sizeof gParserInternalXML), 0);
    const void *unload1 = gUnload;
    EXPECT_EQ(kestXml2LinuxInit(), c.status) << c.answer;
    EXPECT_EQ(std::memcmp(gGuid, &gKestEfiXMLProtocolGuid2, 16), 0);
    EXPECT_EQ(std::memcmp(gRecord, &gParserInternalXML2, sizeof gParserInternalXML2), 0);
    EXPECT_EQ(gUnload, unload1);
    EXPECT_EQ(gUnload, reinterpret_cast<const void *>(&kestXmlLinuxUnload));
    EXPECT_EQ(gFlags, 0u);
  }
  EXPECT_EQ(gParserInternalXML.Revision, 1u);  // a refusal changes nothing
}

}  // namespace
