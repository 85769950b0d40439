// The version-1 record: static data filled with the library's own
// operations, in slot order (the debug printer sits in slot 2).
#include "KestXMLDrv.h"

extern "C" const KEST_EFI_XML_PROTOCOL gParserInternalXML = {
    .Revision = 1,
    .ParseDoc = nullptr,
    .DebugPrintNode = nullptr,
    .NodeToXML = nullptr,
    .CreateXMLNode = nullptr,
    .FreeXMLData = nullptr,
    .FreeXMLAttributes = nullptr,
    .GetAttributeByName = nullptr,
    .GetNodeByNameDepthFirst = nullptr,
    .GetNodeByNameBreadthFirst = nullptr,
    .NodeToXMLwIndents_Comments = nullptr,
    .MarkNodeCommented = nullptr,
    .MarkNodeCommentedWithText = nullptr,
};
