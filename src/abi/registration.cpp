// The init entries a host calls after loading the library, and the unload
// routine registered with both records.
#include "KestXMLDrv.h"
#include "uefilinux.h"

namespace {

EFI_STATUS registerRecord(const EFI_GUID &guid, const void *record) noexcept {
  return addProtocolInstanceToDB(&guid, record, kestXmlLinuxUnload, 0) == 0 ? EFI_SUCCESS
                                                                            : EFI_ABORTED;
}

}  // namespace

extern "C" {

EFI_STATUS kestXmlLinuxUnload(void) noexcept { return EFI_SUCCESS; }

EFI_STATUS kestXmlLinuxInit(void) noexcept {
  return registerRecord(gKestEfiXMLProtocolGuid, &gParserInternalXML);
}

EFI_STATUS kestXml2LinuxInit(void) noexcept {
  return registerRecord(gKestEfiXMLProtocolGuid2, &gParserInternalXML2);
}

}  // extern "C"
