// The version-1 parse: the version-2 parser on the caller's 8-bit text,
// its tree converted to the version-1 form.
#include "KestXMLDrv.h"

extern "C" EFI_STATUS ParseDoc(const KEST_EFI_XML_PROTOCOL *This, const char *Document,
                               XML_NODE **Root) noexcept {
  if (!This || !Document || !Root) return EFI_INVALID_PARAMETER;
  // The caller's text is read in place, never copied or changed.
  const XML_STRING document = {XML_ENC_CHAR8, const_cast<char *>(Document)};
  XML_NODE2 *parsed = nullptr;
  const EFI_STATUS status = XMLParseDocv2(&gParserInternalXML2, &document, &parsed);
  if (status != EFI_SUCCESS) return status;
  *Root = convertXML2toXML1(parsed);
  if (parsed) FreeXMLData2(nullptr, parsed);
  return *Root ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}
