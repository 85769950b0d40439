/*
 * Loads the built shared library at run time and checks what a host finds in it: the entry points,
 * the two records they register, and the bytes of those records. The suite opens the library once
 * and keeps the handle in a static that the tests read. They call the entries through looked-up
 * symbols, then ask the protocol database directly what it holds under each GUID. Registration has
 * to come before any lookup, and the removal test registers its record again at the end. The last
 * test uses the database alone, with a GUID and records of its own.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "KestXMLDrv.h"
#include "uefilinux.h"

namespace {

class LoadedLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
    // and not some later call. RTLD_LOCAL keeps its names out of the global scope, which leaves
    // dlsym on this handle as the way to reach them.
    handle = dlopen(KESTXML_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
  }
  // The result is the symbol's address cast to T: a callable pointer for an entry, or the address
  // of the object itself, not its content, for exported data.
  template <class T>
  static T symbol(const char *name) {
    void *address = dlsym(handle, name);
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<T>(address);
  }
  static inline void *handle = nullptr;
};

using Entry = EFI_STATUS (*)();

TEST_F(LoadedLibrary, InitEntriesRegisterBothRecordsUnderTheirGuids) {
  ASSERT_EQ(symbol<Entry>("kestXmlLinuxInit")(), EFI_SUCCESS);
  ASSERT_EQ(symbol<Entry>("kestXml2LinuxInit")(), EFI_SUCCESS);
  // Registering the same record again is accepted.
  EXPECT_EQ(symbol<Entry>("kestXml2LinuxInit")(), EFI_SUCCESS);

  // The macros are initialisers, so named objects are needed to have addresses to pass.
  const EFI_GUID v1 = KEST_EFI_XML_PROTOCOL_GUID, v2 = KEST_EFI_XML_PROTOCOL2_GUID;
  void *record1 = nullptr, *record2 = nullptr;
  ASSERT_EQ(locateProtocolInDB(&v1, &record1), 0);
  ASSERT_EQ(locateProtocolInDB(&v2, &record2), 0);
  // The database must hand out the library's own record, not a copy of it.
  EXPECT_EQ(record1, symbol<void *>("gParserInternalXML"));
  EXPECT_EQ(record2, symbol<void *>("gParserInternalXML2"));

  // The records' bytes are the tables: revision, mask, then the operations
  // that are exported under their own names.
  auto *p1 = static_cast<const KEST_EFI_XML_PROTOCOL *>(record1);
  auto *p2 = static_cast<const KEST_EFI_XML_PROTOCOL2 *>(record2);
  EXPECT_EQ(p1->Revision, 1u);
  EXPECT_EQ(p2->Revision, 2u);
  EXPECT_EQ(p2->SupportedEncodings, 7u);
  EXPECT_EQ(p2->Reserved9, nullptr);
  EXPECT_EQ(p2->Reserved10, nullptr);
  // Fourteen words hold the 8-byte head and thirteen pointers, 8 + 13 * 8 = 112 bytes.
  uint64_t words[14];
  std::memcpy(words, p2, sizeof *p2);
  // Revision 2 fills the low half of the first word and the mask 7 the high half, giving
  // 0x0000000700000002 on a little-endian machine.
  EXPECT_EQ(words[0], 2u | (7ull << 32));

  const char *v1Slots[] = {"ParseDoc",
                           "DebugPrintNode",
                           "NodeToXML",
                           "CreateXMLNode",
                           "FreeXMLData",
                           "FreeXMLAttributes",
                           "GetAttributeByName",
                           "GetNodeByNameDepthFirst",
                           "GetNodeByNameBreadthFirst",
                           "NodeToXMLwIndents_Comments",
                           "MarkNodeCommented",
                           "MarkNodeCommentedWithText"};
  const char *v2Slots[] = {"XMLParseDocv2",
                           "NodeToXMLv2",
                           "CreateXMLNode2",
                           "FreeXMLData2",
                           "GetAttributeByName2",
                           "GetNodeByNameDepthFirstXML2",
                           "GetNodeByNameBreadthFirstXML2",
                           "ConvertEncodingXML2",
                           nullptr,
                           nullptr,
                           "NodeToXMLv2wIndents_Comments",
                           "MarkNodeCommented2",
                           "MarkNodeCommentedWithText2"};
  void *slots1[12], *slots2[13];
  // The operations start 8 bytes into either record. Copying them out as raw pointers ties the
  // test to their order in memory and not to the member names.
  std::memcpy(slots1, reinterpret_cast<const char *>(p1) + 8, sizeof slots1);
  std::memcpy(slots2, reinterpret_cast<const char *>(p2) + 8, sizeof slots2);
  // Every slot holds its operation; only slots 9 and 10 of version 2 are empty.
  for (int i = 0; i < 12; ++i) {
    void *exported = dlsym(handle, v1Slots[i]);
    EXPECT_NE(exported, nullptr) << v1Slots[i];
    EXPECT_EQ(slots1[i], exported) << "version-1 slot " << i + 1;
  }
  for (int i = 0; i < 13; ++i) {
    // Slots are numbered from 1, so the null names at indexes 8 and 9 are slots 9 and 10. They
    // skip the lookup and must hold null.
    void *exported = v2Slots[i] ? dlsym(handle, v2Slots[i]) : nullptr;
    if (v2Slots[i]) {
      EXPECT_NE(exported, nullptr) << v2Slots[i];
    }
    EXPECT_EQ(slots2[i], exported) << "version-2 slot " << i + 1;
  }
}

TEST_F(LoadedLibrary, GuidBytesMatchTheirRegistryForm) {
  const unsigned char expected1[16] = {0x97, 0xD4, 0xB0, 0x4B, 0xAA, 0x5F, 0x6E, 0x42,
                                       0xB4, 0x1D, 0xB9, 0x05, 0xF9, 0xA6, 0x9C, 0x64};
  const unsigned char expected2[16] = {0x6E, 0xB9, 0xD2, 0x0E, 0xE5, 0x12, 0xA8, 0x4D,
                                       0xA6, 0x87, 0x89, 0xF0, 0x2B, 0xE9, 0x1C, 0x2C};
  EXPECT_EQ(std::memcmp(symbol<void *>("gKestEfiXMLProtocolGuid"), expected1, 16), 0);
  EXPECT_EQ(std::memcmp(symbol<void *>("gKestEfiXMLProtocolGuid2"), expected2, 16), 0);
  const EFI_GUID v1 = KEST_EFI_XML_PROTOCOL_GUID;
  // The header's macro and the exported object have to agree byte for byte, because a lookup made
  // with one must find a record registered under the other.
  EXPECT_EQ(std::memcmp(&v1, expected1, 16), 0);
}

TEST_F(LoadedLibrary, UnloadDoesNothingAndIsWhatRemovalCalls) {
  auto unload = symbol<Entry>("kestXmlLinuxUnload");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(unload(), EFI_SUCCESS);
  ASSERT_EQ(symbol<Entry>("kestXmlLinuxInit")(), EFI_SUCCESS);
  const EFI_GUID v1 = KEST_EFI_XML_PROTOCOL_GUID;
  // The first removal succeeds and the second is refused, since the entry is already gone.
  EXPECT_EQ(removeProtocolInstanceFromDB(&v1), 0);
  void *record = nullptr;
  EXPECT_NE(locateProtocolInDB(&v1, &record), 0);
  EXPECT_NE(removeProtocolInstanceFromDB(&v1), 0);
  ASSERT_EQ(symbol<Entry>("kestXmlLinuxInit")(), EFI_SUCCESS);
}

TEST(Database, RefusesADifferentRecordUnderATakenGuid) {
  const unsigned char guid[16] = {1, 2, 3};
  int a = 0, b = 0;
  EXPECT_EQ(addProtocolInstanceToDB(guid, &a, nullptr, 0), 0);
  // The same address under the same GUID is accepted again; another address, or a null GUID, is
  // refused.
  EXPECT_EQ(addProtocolInstanceToDB(guid, &a, nullptr, 0), 0);
  EXPECT_NE(addProtocolInstanceToDB(guid, &b, nullptr, 0), 0);
  EXPECT_NE(addProtocolInstanceToDB(nullptr, &b, nullptr, 0), 0);
  // One removal is enough after two additions, and it comes before a goes out of scope, so no
  // entry keeps the address of a dead local.
  EXPECT_EQ(removeProtocolInstanceFromDB(guid), 0);
}

}  // namespace
