// The version-2 record: static data filled with the library's own
// operations. Slots 9 and 10 stay empty.
#include "KestXMLDrv.h"

// A constant dispatch table through which a caller holding only the record's address reaches the
// version-2 operations. It also gates encodings: the parse and both writers test the requested
// encoding against SupportedEncodings of the record passed as This, and answer EFI_UNSUPPORTED
// when no bit matches.
extern "C" const KEST_EFI_XML_PROTOCOL2 gParserInternalXML2 = {
    .Revision = 2,
    .SupportedEncodings = XML_ENC_CHAR8 | XML_ENC_UTF8 | XML_ENC_WCHAR,
    .XMLParseDocv2 = XMLParseDocv2,
    .NodeToXMLv2 = NodeToXMLv2,
    .CreateXMLNode2 = CreateXMLNode2,
    .FreeXMLData2 = FreeXMLData2,
    .GetAttributeByName2 = GetAttributeByName2,
    .GetNodeByNameDepthFirstXML2 = GetNodeByNameDepthFirstXML2,
    .GetNodeByNameBreadthFirstXML2 = GetNodeByNameBreadthFirstXML2,
    .ConvertEncodingXML2 = ConvertEncodingXML2,
    .Reserved9 = nullptr,
    .Reserved10 = nullptr,
    .NodeToXMLv2wIndents_Comments = NodeToXMLv2wIndents_Comments,
    .MarkNodeCommented2 = MarkNodeCommented2,
    .MarkNodeCommentedWithText2 = MarkNodeCommentedWithText2,
};
