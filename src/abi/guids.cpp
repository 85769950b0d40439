// The GUIDs that name the two protocol records in the database.
#include "KestXMLDrv.h"

extern "C" {
const EFI_GUID gKestEfiXMLProtocolGuid = KEST_EFI_XML_PROTOCOL_GUID;
const EFI_GUID gKestEfiXMLProtocolGuid2 = KEST_EFI_XML_PROTOCOL2_GUID;
}
