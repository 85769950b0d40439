// The version-2 record that the version-1 parse and write operations hand
// to the engine: every field zero but the encodings, all three allowed.
// The engine reads only SupportedEncodings and calls through no slot.
#pragma once

#include "KestXMLDrv.h"

namespace kx::v1 {

inline constexpr KEST_EFI_XML_PROTOCOL2 kEngineRecord = {
    .Revision = 0,
    .SupportedEncodings = XML_ENC_CHAR8 | XML_ENC_UTF8 | XML_ENC_WCHAR,
    .XMLParseDocv2 = nullptr,
    .NodeToXMLv2 = nullptr,
    .CreateXMLNode2 = nullptr,
    .FreeXMLData2 = nullptr,
    .GetAttributeByName2 = nullptr,
    .GetNodeByNameDepthFirstXML2 = nullptr,
    .GetNodeByNameBreadthFirstXML2 = nullptr,
    .ConvertEncodingXML2 = nullptr,
    .Reserved9 = nullptr,
    .Reserved10 = nullptr,
    .NodeToXMLv2wIndents_Comments = nullptr,
    .MarkNodeCommented2 = nullptr,
    .MarkNodeCommentedWithText2 = nullptr,
};

}  // namespace kx::v1
