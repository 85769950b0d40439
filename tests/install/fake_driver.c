/*
 * Stand-ins for libKestXMLDrv.so that fail the host in one way each, chosen
 * by a macro: FAKE_UNREGISTERED (init succeeds, nothing is registered),
 * FAKE_REFUSED (init reports the database's refusal) and FAKE_EMPTY (a
 * version-2 record whose operation slots are all empty).
 */
#include "KestXMLDrv.h"
#include "uefilinux.h"

#ifdef FAKE_EMPTY
static const KEST_EFI_XML_PROTOCOL2 emptyRecord = {.Revision = 2, .SupportedEncodings = 7};
static uint64_t unload(void) { return 0; }
#endif

EFI_STATUS kestXmlLinuxInit(void) { return EFI_SUCCESS; }

EFI_STATUS kestXml2LinuxInit(void) {
#if defined(FAKE_REFUSED)
  return EFI_ABORTED;
#elif defined(FAKE_EMPTY)
  static const EFI_GUID guid = KEST_EFI_XML_PROTOCOL2_GUID;
  return addProtocolInstanceToDB(&guid, &emptyRecord, unload, 0) == 0 ? EFI_SUCCESS : EFI_ABORTED;
#else
  return EFI_SUCCESS;
#endif
}
