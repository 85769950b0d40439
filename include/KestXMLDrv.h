/*
 * KestXMLDrv.h - the public interface of libKestXMLDrv.so.
 *
 * The library offers an XML parser and writer as two protocol records
 * (tables of function pointers) registered under GUIDs in the platform's
 * protocol database. Every function and record is also exported under its
 * own name. Usable from C (C99 or later) and C++.
 *
 * Every tree and string the library returns is allocated with the C
 * allocator and belongs to the caller.
 */
#ifndef KESTXMLDRV_H
#define KESTXMLDRV_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#define KESTXML_NOEXCEPT noexcept
#else
#define KESTXML_NOEXCEPT
#endif

#if defined(__GNUC__)
#define KESTXML_API __attribute__((visibility("default")))
#else
#define KESTXML_API
#endif

/* ------------------------------------------------------------------------
 * Statuses and GUIDs
 * --------------------------------------------------------------------- */

typedef uint64_t EFI_STATUS;

#define EFI_SUCCESS ((EFI_STATUS)0)
#define EFI_INVALID_PARAMETER ((EFI_STATUS)0x8000000000000002ULL)
#define EFI_UNSUPPORTED ((EFI_STATUS)0x8000000000000003ULL)
#define EFI_OUT_OF_RESOURCES ((EFI_STATUS)0x8000000000000009ULL)
#define EFI_NOT_FOUND ((EFI_STATUS)0x800000000000000EULL)
#define EFI_ABORTED ((EFI_STATUS)0x8000000000000015ULL)

typedef struct {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} EFI_GUID;

/* 4BB0D497-5FAA-426E-B41D-B905F9A69C64 */
#define KEST_EFI_XML_PROTOCOL_GUID \
  {0x4BB0D497, 0x5FAA, 0x426E, {0xB4, 0x1D, 0xB9, 0x05, 0xF9, 0xA6, 0x9C, 0x64}}
/* 0ED2B96E-12E5-4DA8-A687-89F02BE91C2C */
#define KEST_EFI_XML_PROTOCOL2_GUID \
  {0x0ED2B96E, 0x12E5, 0x4DA8, {0xA6, 0x87, 0x89, 0xF0, 0x2B, 0xE9, 0x1C, 0x2C}}

/* ------------------------------------------------------------------------
 * Encoded strings
 * --------------------------------------------------------------------- */

/* Encoding tags. Lengths count bytes (tag 1), characters (tag 2) or
 * wchar_t units (tag 4). Tag 3 passes the protocol's mask test but has no
 * string form of its own. */
#define XML_ENC_CHAR8 1u
#define XML_ENC_UTF8 2u
#define XML_ENC_UTF16 3u
#define XML_ENC_WCHAR 4u

typedef struct {
  uint32_t Encoding; /* encoding tag */
  void *Data;        /* zero-terminated units of the tag, may be NULL */
} XML_STRING;

/* ------------------------------------------------------------------------
 * Trees
 * --------------------------------------------------------------------- */

/* Version 2: strings are XML_STRING records. A node owns its strings, its
 * attribute list, its children and every sibling after it; Parent and Prev
 * are back links. Release with FreeXMLData2. */
typedef struct XML_ATTRIBUTE2 {
  XML_STRING *Name;
  XML_STRING *Value;
  struct XML_ATTRIBUTE2 *Next;
  struct XML_ATTRIBUTE2 *Prev;
} XML_ATTRIBUTE2;

typedef struct XML_NODE2 {
  XML_STRING *Name;
  XML_STRING *Content;
  XML_ATTRIBUTE2 *Attributes;
  struct XML_NODE2 *Parent;
  struct XML_NODE2 *Children;
  struct XML_NODE2 *Next;
  struct XML_NODE2 *Prev;
} XML_NODE2;

/* Version 1: the same shape with plain 8-bit strings, each its own block
 * from the C allocator. Release with internalFreeXMLData or FreeXMLData. */
typedef struct XML_ATTRIBUTE {
  char *Name;
  char *Value;
  struct XML_ATTRIBUTE *Next;
  struct XML_ATTRIBUTE *Prev;
} XML_ATTRIBUTE;

typedef struct XML_NODE {
  char *Name;
  char *Content;
  XML_ATTRIBUTE *Attributes;
  struct XML_NODE *Parent;
  struct XML_NODE *Children;
  struct XML_NODE *Next;
  struct XML_NODE *Prev;
} XML_NODE;

/* ------------------------------------------------------------------------
 * Protocol records
 * --------------------------------------------------------------------- */

typedef struct KEST_EFI_XML_PROTOCOL KEST_EFI_XML_PROTOCOL;
typedef struct KEST_EFI_XML_PROTOCOL2 KEST_EFI_XML_PROTOCOL2;

/* Version 1 operations. */
typedef EFI_STATUS (*KEST_XML_PARSE_DOC)(const KEST_EFI_XML_PROTOCOL *This, const char *Document,
                                         XML_NODE **Root);
typedef EFI_STATUS (*KEST_XML_DEBUG_PRINT_NODE)(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node);
typedef EFI_STATUS (*KEST_XML_NODE_TO_XML)(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                           char **Text);
typedef EFI_STATUS (*KEST_XML_CREATE_NODE)(const KEST_EFI_XML_PROTOCOL *This, const char *Name,
                                           XML_NODE **Node);
typedef EFI_STATUS (*KEST_XML_FREE_DATA)(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node);
typedef EFI_STATUS (*KEST_XML_FREE_ATTRIBUTES)(const KEST_EFI_XML_PROTOCOL *This,
                                               XML_ATTRIBUTE *Attribute);
typedef EFI_STATUS (*KEST_XML_GET_ATTRIBUTE_BY_NAME)(const KEST_EFI_XML_PROTOCOL *This,
                                                     XML_NODE *Node, const char *Name,
                                                     XML_ATTRIBUTE **Attribute);
typedef EFI_STATUS (*KEST_XML_GET_NODE_BY_NAME)(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                                const char *Name, XML_NODE **Found);
typedef EFI_STATUS (*KEST_XML_MARK_COMMENTED)(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node);
typedef EFI_STATUS (*KEST_XML_MARK_COMMENTED_WITH_TEXT)(const KEST_EFI_XML_PROTOCOL *This,
                                                        XML_NODE *Node, const char *Text);

struct KEST_EFI_XML_PROTOCOL {
  uint64_t Revision; /* 1 */
  KEST_XML_PARSE_DOC ParseDoc;
  KEST_XML_DEBUG_PRINT_NODE DebugPrintNode;
  KEST_XML_NODE_TO_XML NodeToXML;
  KEST_XML_CREATE_NODE CreateXMLNode;
  KEST_XML_FREE_DATA FreeXMLData;
  KEST_XML_FREE_ATTRIBUTES FreeXMLAttributes;
  KEST_XML_GET_ATTRIBUTE_BY_NAME GetAttributeByName;
  KEST_XML_GET_NODE_BY_NAME GetNodeByNameDepthFirst;
  KEST_XML_GET_NODE_BY_NAME GetNodeByNameBreadthFirst;
  KEST_XML_NODE_TO_XML NodeToXMLwIndents_Comments;
  KEST_XML_MARK_COMMENTED MarkNodeCommented;
  KEST_XML_MARK_COMMENTED_WITH_TEXT MarkNodeCommentedWithText;
};

/* Version 2 operations. */
typedef EFI_STATUS (*KEST_XML2_PARSE_DOC)(const KEST_EFI_XML_PROTOCOL2 *This,
                                          const XML_STRING *Document, XML_NODE2 **Root);
typedef EFI_STATUS (*KEST_XML2_NODE_TO_XML)(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node,
                                            uint32_t Encoding, XML_STRING **Result);
typedef EFI_STATUS (*KEST_XML2_CREATE_NODE)(const KEST_EFI_XML_PROTOCOL2 *This,
                                            const XML_STRING *Name, XML_NODE2 **Node);
typedef EFI_STATUS (*KEST_XML2_FREE_DATA)(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node);
typedef EFI_STATUS (*KEST_XML2_GET_ATTRIBUTE_BY_NAME)(const KEST_EFI_XML_PROTOCOL2 *This,
                                                      XML_NODE2 *Node, const XML_STRING *Name,
                                                      XML_ATTRIBUTE2 **Attribute);
typedef EFI_STATUS (*KEST_XML2_GET_NODE_BY_NAME)(const KEST_EFI_XML_PROTOCOL2 *This,
                                                 XML_NODE2 *Node, const XML_STRING *Name,
                                                 XML_NODE2 **Found);
typedef EFI_STATUS (*KEST_XML2_CONVERT_ENCODING)(const KEST_EFI_XML_PROTOCOL2 *This,
                                                 XML_NODE2 *Root, uint32_t Encoding,
                                                 XML_NODE2 **Copy);
typedef EFI_STATUS (*KEST_XML2_MARK_COMMENTED)(const KEST_EFI_XML_PROTOCOL2 *This,
                                               XML_NODE2 *Node);
typedef EFI_STATUS (*KEST_XML2_MARK_COMMENTED_WITH_TEXT)(const KEST_EFI_XML_PROTOCOL2 *This,
                                                         XML_NODE2 *Node, const char *Text);

struct KEST_EFI_XML_PROTOCOL2 {
  uint32_t Revision;           /* 2 */
  uint32_t SupportedEncodings; /* 7: XML_ENC_CHAR8 | XML_ENC_UTF8 | XML_ENC_WCHAR */
  KEST_XML2_PARSE_DOC XMLParseDocv2;
  KEST_XML2_NODE_TO_XML NodeToXMLv2;
  KEST_XML2_CREATE_NODE CreateXMLNode2;
  KEST_XML2_FREE_DATA FreeXMLData2;
  KEST_XML2_GET_ATTRIBUTE_BY_NAME GetAttributeByName2;
  KEST_XML2_GET_NODE_BY_NAME GetNodeByNameDepthFirstXML2;
  KEST_XML2_GET_NODE_BY_NAME GetNodeByNameBreadthFirstXML2;
  KEST_XML2_CONVERT_ENCODING ConvertEncodingXML2;
  void *Reserved9;  /* always NULL: must not be called */
  void *Reserved10; /* always NULL: must not be called */
  KEST_XML2_NODE_TO_XML NodeToXMLv2wIndents_Comments;
  KEST_XML2_MARK_COMMENTED MarkNodeCommented2;
  KEST_XML2_MARK_COMMENTED_WITH_TEXT MarkNodeCommentedWithText2;
};

#ifdef __cplusplus
static_assert(sizeof(XML_STRING) == 16, "XML_STRING layout");
static_assert(sizeof(XML_NODE2) == 56 && sizeof(XML_NODE) == 56, "node layout");
static_assert(sizeof(XML_ATTRIBUTE2) == 32 && sizeof(XML_ATTRIBUTE) == 32, "attribute layout");
static_assert(sizeof(KEST_EFI_XML_PROTOCOL) == 104, "version-1 record is 104 bytes");
static_assert(sizeof(KEST_EFI_XML_PROTOCOL2) == 112, "version-2 record is 112 bytes");
static_assert(offsetof(KEST_EFI_XML_PROTOCOL, NodeToXMLwIndents_Comments) == 80, "v1 slot 10");
static_assert(offsetof(KEST_EFI_XML_PROTOCOL, MarkNodeCommentedWithText) == 96, "v1 slot 12");
static_assert(offsetof(KEST_EFI_XML_PROTOCOL2, XMLParseDocv2) == 8, "v2 slot 1");
static_assert(offsetof(KEST_EFI_XML_PROTOCOL2, Reserved9) == 72, "v2 slot 9");
static_assert(offsetof(KEST_EFI_XML_PROTOCOL2, NodeToXMLv2wIndents_Comments) == 88, "v2 slot 11");
static_assert(offsetof(KEST_EFI_XML_PROTOCOL2, MarkNodeCommentedWithText2) == 104, "v2 slot 13");
static_assert(sizeof(wchar_t) == 4, "wchar_t is 32 bits");
#else
_Static_assert(sizeof(KEST_EFI_XML_PROTOCOL) == 104, "version-1 record is 104 bytes");
_Static_assert(sizeof(KEST_EFI_XML_PROTOCOL2) == 112, "version-2 record is 112 bytes");
_Static_assert(offsetof(KEST_EFI_XML_PROTOCOL2, NodeToXMLv2wIndents_Comments) == 88, "v2 slot 11");
#endif

/* ------------------------------------------------------------------------
 * Frame: records, GUIDs, init and unload entries
 * --------------------------------------------------------------------- */

KESTXML_API extern const KEST_EFI_XML_PROTOCOL gParserInternalXML;
KESTXML_API extern const KEST_EFI_XML_PROTOCOL2 gParserInternalXML2;
KESTXML_API extern const EFI_GUID gKestEfiXMLProtocolGuid;
KESTXML_API extern const EFI_GUID gKestEfiXMLProtocolGuid2;

/* Register one record each with addProtocolInstanceToDB: EFI_SUCCESS, or
 * EFI_ABORTED when the database refuses. */
KESTXML_API EFI_STATUS kestXmlLinuxInit(void) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS kestXml2LinuxInit(void) KESTXML_NOEXCEPT;
/* Registered with both records; does nothing and returns EFI_SUCCESS. */
KESTXML_API EFI_STATUS kestXmlLinuxUnload(void) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Encoded strings
 * --------------------------------------------------------------------- */

KESTXML_API extern const XML_STRING xmlString1Space;  /* tag 1, " " */
KESTXML_API extern const XML_STRING xmlString4Spaces; /* tag 1, "    " */

KESTXML_API uint64_t xmlstrlen(const XML_STRING *String) KESTXML_NOEXCEPT;
KESTXML_API uint64_t utf8len(const char *Text) KESTXML_NOEXCEPT;
KESTXML_API XML_STRING *xmlstrdupe(const XML_STRING *String) KESTXML_NOEXCEPT;
KESTXML_API XML_STRING *xmlstringalloc(uint32_t Encoding, uint64_t Count) KESTXML_NOEXCEPT;
KESTXML_API void xmlstringfree(XML_STRING *String) KESTXML_NOEXCEPT;
KESTXML_API XML_STRING *xmlstrcat(XML_STRING *Destination, uint64_t Size,
                                  const XML_STRING *Source) KESTXML_NOEXCEPT;
KESTXML_API uint64_t xmlstrncpy(XML_STRING *Destination, uint64_t Capacity,
                                const XML_STRING *Source, uint64_t Count) KESTXML_NOEXCEPT;
KESTXML_API XML_STRING *xmlstrncat(XML_STRING *Destination, uint64_t Capacity,
                                   const XML_STRING *Source, uint64_t Count) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Encoding conversions
 * --------------------------------------------------------------------- */

KESTXML_API wchar_t *asciiTowchar(const char *Text) KESTXML_NOEXCEPT;
KESTXML_API char *unicodeToAscii(const wchar_t *Text) KESTXML_NOEXCEPT;
/* Out must hold at least 7 bytes. */
KESTXML_API void charToutf8(uint32_t CodePoint, char *Out) KESTXML_NOEXCEPT;
/* Returns 0xFFFFFFFF for a bad sequence; moves the cursor past what it read. */
KESTXML_API uint32_t utf8Tochar(const char **Cursor) KESTXML_NOEXCEPT;
KESTXML_API void strAppend_char(char **Text, const char *Piece, uint64_t Size) KESTXML_NOEXCEPT;
KESTXML_API void strAppend_wchar(wchar_t **Text, const wchar_t *Piece,
                                 uint64_t Size) KESTXML_NOEXCEPT;
KESTXML_API XML_STRING *xmlstringfromwchar_t(uint32_t Encoding, const wchar_t *Source,
                                             uint64_t Length) KESTXML_NOEXCEPT;
KESTXML_API XML_STRING *xmlstringfromchar8(uint32_t Encoding, const char *Source,
                                           uint64_t Length) KESTXML_NOEXCEPT;
KESTXML_API XML_STRING *xmlstringfromUtf8(uint32_t Encoding, const char *Source,
                                          uint64_t Length) KESTXML_NOEXCEPT;
KESTXML_API wchar_t *xmlstringtowchar_t(const XML_STRING *String) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Trimming and UTF-16 input
 * --------------------------------------------------------------------- */

KESTXML_API void strtrim(char *Text, char Character) KESTXML_NOEXCEPT;
KESTXML_API void strtrim_w(wchar_t *Text, wchar_t Character) KESTXML_NOEXCEPT;
KESTXML_API wchar_t *wcstrim(wchar_t *Text, wchar_t Character) KESTXML_NOEXCEPT;
KESTXML_API void trimWhiteSpace(char *Text) KESTXML_NOEXCEPT;
KESTXML_API void trimWhiteSpace2(wchar_t *Text) KESTXML_NOEXCEPT;
KESTXML_API uint64_t strlen_char16(const uint16_t *Units) KESTXML_NOEXCEPT;
/* Set *Flag to 0 first. Afterwards 1 means the result is a new block the
 * caller frees; 0 means the result is Document itself (or NULL on failure). */
KESTXML_API char *convertUTF16(char *Document, uint8_t *Flag) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-2 tree records
 * --------------------------------------------------------------------- */

KESTXML_API EFI_STATUS CreateXMLNode2(const KEST_EFI_XML_PROTOCOL2 *This, const XML_STRING *Name,
                                      XML_NODE2 **Node) KESTXML_NOEXCEPT;
/* This may be NULL. */
KESTXML_API EFI_STATUS FreeXMLData2(const KEST_EFI_XML_PROTOCOL2 *This,
                                    XML_NODE2 *Node) KESTXML_NOEXCEPT;
KESTXML_API void freeAttributes2(XML_ATTRIBUTE2 *Attribute) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-2 parser and its steps (working texts are wchar_t)
 * --------------------------------------------------------------------- */

KESTXML_API EFI_STATUS XMLParseDocv2(const KEST_EFI_XML_PROTOCOL2 *This,
                                     const XML_STRING *Document,
                                     XML_NODE2 **Root) KESTXML_NOEXCEPT;
KESTXML_API wchar_t *getNodeName2(const wchar_t *Text) KESTXML_NOEXCEPT;
KESTXML_API wchar_t *getNodeContents2(const wchar_t *Text, const wchar_t *Name) KESTXML_NOEXCEPT;
/* *Text must be a block from the C allocator: it is replaced. */
KESTXML_API wchar_t *getAndCleanNodeContents2(wchar_t **Text,
                                              const wchar_t *Name) KESTXML_NOEXCEPT;
/* *Text must be a block from the C allocator: it is consumed. */
KESTXML_API XML_NODE2 *getNodeList2(wchar_t **Text, XML_NODE2 *Parent,
                                    uint32_t Encoding) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS removeComments(wchar_t *Text, wchar_t **Out) KESTXML_NOEXCEPT;
KESTXML_API uint32_t isXML2(const wchar_t *Text) KESTXML_NOEXCEPT;
KESTXML_API void replaceCDATAMarkers2(wchar_t *Text) KESTXML_NOEXCEPT;
KESTXML_API XML_ATTRIBUTE2 *getNodeAttributes2(const wchar_t *Text, const wchar_t *Name,
                                               uint32_t Encoding) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-2 serializer
 * --------------------------------------------------------------------- */

/* "<", "/>", ">", "</", " ", "\n", "<!-- ", " -->", all tag 1. */
KESTXML_API extern const XML_STRING constsv2Prefix[8];

KESTXML_API EFI_STATUS NodeToXMLv2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node,
                                   uint32_t Encoding, XML_STRING **Result) KESTXML_NOEXCEPT;
/* Removes the comment markers of the nodes it writes. */
KESTXML_API EFI_STATUS NodeToXMLv2wIndents_Comments(const KEST_EFI_XML_PROTOCOL2 *This,
                                                    XML_NODE2 *Node, uint32_t Encoding,
                                                    XML_STRING **Result) KESTXML_NOEXCEPT;
KESTXML_API XML_STRING *NodeToXMLv2wPrefix(XML_NODE2 *Node, uint32_t Encoding,
                                           const XML_STRING *Prefix) KESTXML_NOEXCEPT;
KESTXML_API XML_STRING *NodeToXMLv2wPrefix_Indents_Comments(
    XML_NODE2 *Node, uint32_t Encoding, const XML_STRING *Prefix) KESTXML_NOEXCEPT;
KESTXML_API void catAttrib2(const XML_ATTRIBUTE2 *Attribute, uint64_t Size,
                            XML_STRING *Buffer) KESTXML_NOEXCEPT;
/* Both release the old buffer in every case except checkforoverflow2's
 * early return (room 1 to 4095). */
KESTXML_API XML_STRING *extendBuffer(uint64_t *Room, XML_STRING *Buffer,
                                     uint64_t *Capacity) KESTXML_NOEXCEPT;
KESTXML_API XML_STRING *checkforoverflow2(uint64_t *Room, XML_STRING *Buffer,
                                          uint64_t *Capacity) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-2 queries and comment marking
 * --------------------------------------------------------------------- */

KESTXML_API EFI_STATUS GetAttributeByName2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node,
                                           const XML_STRING *Name,
                                           XML_ATTRIBUTE2 **Attribute) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS GetNodeByNameDepthFirstXML2(const KEST_EFI_XML_PROTOCOL2 *This,
                                                   XML_NODE2 *Node, const XML_STRING *Name,
                                                   XML_NODE2 **Found) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS GetNodeByNameBreadthFirstXML2(const KEST_EFI_XML_PROTOCOL2 *This,
                                                     XML_NODE2 *Node, const XML_STRING *Name,
                                                     XML_NODE2 **Found) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS MarkNodeCommented2(const KEST_EFI_XML_PROTOCOL2 *This,
                                          XML_NODE2 *Node) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS MarkNodeCommentedWithText2(const KEST_EFI_XML_PROTOCOL2 *This,
                                                  XML_NODE2 *Node,
                                                  const char *Text) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Tree re-encoding
 * --------------------------------------------------------------------- */

KESTXML_API EFI_STATUS ConvertEncodingXML2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Root,
                                           uint32_t Encoding, XML_NODE2 **Copy) KESTXML_NOEXCEPT;
KESTXML_API XML_NODE2 *ConvertAsciitonewEncoding(const XML_NODE2 *Node,
                                                 uint32_t Encoding) KESTXML_NOEXCEPT;
KESTXML_API XML_NODE2 *ConvertUtf8tonewEncoding(const XML_NODE2 *Node,
                                                uint32_t Encoding) KESTXML_NOEXCEPT;
KESTXML_API XML_NODE2 *ConvertwchartonewEncoding(const XML_NODE2 *Node,
                                                 uint32_t Encoding) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-2 debug printing (standard output)
 * --------------------------------------------------------------------- */

KESTXML_API void internalDebugPrintNode2(const XML_NODE2 *Node) KESTXML_NOEXCEPT;
KESTXML_API void debugPrintNodeXml2(const XML_NODE2 *Node, const wchar_t *Prefix) KESTXML_NOEXCEPT;
KESTXML_API void debugPrintAttributesXml2(const XML_ATTRIBUTE2 *Attribute,
                                          const wchar_t *Prefix) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-1 records and tree conversion
 * --------------------------------------------------------------------- */

KESTXML_API XML_NODE *internalCreateXMLNode(const char *Name) KESTXML_NOEXCEPT;
KESTXML_API void internalFreeAttributes(XML_ATTRIBUTE *Attribute) KESTXML_NOEXCEPT;
KESTXML_API void internalFreeXMLData(XML_NODE *Node) KESTXML_NOEXCEPT;
KESTXML_API XML_NODE *convertXML2toXML1(const XML_NODE2 *Node) KESTXML_NOEXCEPT;
KESTXML_API XML_NODE2 *convertXML1toXML2(const XML_NODE *Node, XML_NODE2 *Parent) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-1 operations (the slots of gParserInternalXML)
 * --------------------------------------------------------------------- */

KESTXML_API EFI_STATUS ParseDoc(const KEST_EFI_XML_PROTOCOL *This, const char *Document,
                                XML_NODE **Root) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS DebugPrintNode(const KEST_EFI_XML_PROTOCOL *This,
                                      XML_NODE *Node) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS NodeToXML(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                 char **Text) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS CreateXMLNode(const KEST_EFI_XML_PROTOCOL *This, const char *Name,
                                     XML_NODE **Node) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS FreeXMLData(const KEST_EFI_XML_PROTOCOL *This,
                                   XML_NODE *Node) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS FreeXMLAttributes(const KEST_EFI_XML_PROTOCOL *This,
                                         XML_ATTRIBUTE *Attribute) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS GetAttributeByName(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                          const char *Name,
                                          XML_ATTRIBUTE **Attribute) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS GetNodeByNameDepthFirst(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                               const char *Name,
                                               XML_NODE **Found) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS GetNodeByNameBreadthFirst(const KEST_EFI_XML_PROTOCOL *This,
                                                 XML_NODE *Node, const char *Name,
                                                 XML_NODE **Found) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS NodeToXMLwIndents_Comments(const KEST_EFI_XML_PROTOCOL *This,
                                                  XML_NODE *Node, char **Text) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS MarkNodeCommented(const KEST_EFI_XML_PROTOCOL *This,
                                         XML_NODE *Node) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS MarkNodeCommentedWithText(const KEST_EFI_XML_PROTOCOL *This,
                                                 XML_NODE *Node,
                                                 const char *Text) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-1 debug printing (standard output)
 * --------------------------------------------------------------------- */

KESTXML_API void internalDebugPrintNode(const XML_NODE *Node) KESTXML_NOEXCEPT;
KESTXML_API void debugPrintNode2(const XML_NODE *Node, const wchar_t *Prefix) KESTXML_NOEXCEPT;
KESTXML_API void debugPrintAttributes2(const XML_ATTRIBUTE *Attribute,
                                       const wchar_t *Prefix) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Legacy 8-bit parser and writer (plain functions, in no record)
 * --------------------------------------------------------------------- */

KESTXML_API XML_NODE *internalParseDoc(const char *Document) KESTXML_NOEXCEPT;
KESTXML_API uint32_t isXML(const char *Text) KESTXML_NOEXCEPT;
KESTXML_API const char *getRootNode(const char *Text) KESTXML_NOEXCEPT;
KESTXML_API char *getNodeName(const char *Text) KESTXML_NOEXCEPT;
KESTXML_API char *getNodeContents(const char *Text, const char *Name) KESTXML_NOEXCEPT;
/* *Text must be a block from the C allocator: it is replaced. */
KESTXML_API char *getAndCleanNodeContents(char **Text, const char *Name) KESTXML_NOEXCEPT;
KESTXML_API XML_ATTRIBUTE *getNodeAttributes(const char *Text, const char *Name) KESTXML_NOEXCEPT;
/* *Text must be a block from the C allocator: it is consumed. */
KESTXML_API XML_NODE *getNodeList(char **Text, XML_NODE *Parent) KESTXML_NOEXCEPT;

KESTXML_API char *internalNodeToXML(const XML_NODE *Node) KESTXML_NOEXCEPT;
KESTXML_API char *nodeToXML2(const XML_NODE *Node, const char *Indentation) KESTXML_NOEXCEPT;
KESTXML_API void catAttrib(const XML_ATTRIBUTE *Attribute, char *Destination,
                           uint64_t Size) KESTXML_NOEXCEPT;
KESTXML_API char *checkforoverflow(uint64_t *Count, char *Buffer) KESTXML_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KESTXMLDRV_H */
