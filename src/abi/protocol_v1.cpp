// The version-1 record: static data filled with the library's own
// operations, in slot order (the debug printer sits in slot 2).
#include "KestXMLDrv.h"

extern "C" const KEST_EFI_XML_PROTOCOL gParserInternalXML = {
    .Revision = 1,
    .ParseDoc = ParseDoc,
    .DebugPrintNode = DebugPrintNode,
    .NodeToXML = NodeToXML,
    .CreateXMLNode = CreateXMLNode,
    .FreeXMLData = FreeXMLData,
    .FreeXMLAttributes = FreeXMLAttributes,
    .GetAttributeByName = GetAttributeByName,
    .GetNodeByNameDepthFirst = GetNodeByNameDepthFirst,
    .GetNodeByNameBreadthFirst = GetNodeByNameBreadthFirst,
    .NodeToXMLwIndents_Comments = NodeToXMLwIndents_Comments,
    .MarkNodeCommented = MarkNodeCommented,
    .MarkNodeCommentedWithText = MarkNodeCommentedWithText,
};
