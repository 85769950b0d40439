/*
 * KestXMLDrv.h - the public interface of libKestXMLDrv.so.
 *
 * The library offers an XML parser and writer as two protocol records
 * (tables of function pointers) registered under GUIDs in the platform's
 * protocol database. Every function and record is also exported under its
 * own name. Usable from C (C99 or later) and C++.
 *
 * Ownership. Everything the library hands out comes from the C allocator
 * and belongs to the caller: an XML_STRING is released with xmlstringfree,
 * a version-2 tree with FreeXMLData2, a version-1 tree with
 * internalFreeXMLData (or FreeXMLData), a plain char or wchar_t block with
 * free. Search results point into the caller's tree and are never released
 * on their own. No call keeps a pointer to its arguments after it returns.
 *
 * Failure. An allocation failure fails the whole call: nothing partial is
 * handed out and whatever the call allocated is released. Protocol
 * operations test their pointer arguments before they change anything and
 * store an out-argument only on success (CreateXMLNode is the one
 * exception, noted there). Plain functions report failure by NULL.
 *
 * Threads. No state is shared: calls on different trees may run at once; a
 * tree must not be used by two calls at once.
 *
 * Size. Parsing, writing, copying, printing and releasing take time linear
 * in their input and no stack depth that follows it, whatever the shape.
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

/* What the statuses mean throughout:
 *   EFI_SUCCESS            done; out-arguments hold the result
 *   EFI_INVALID_PARAMETER  a required pointer is NULL, or the input cannot be
 *                          used (a text that is not an XML document, a tree
 *                          node the writer cannot write)
 *   EFI_UNSUPPORTED        an encoding tag other than 1, 2 or 4, or one whose
 *                          bit is not in This->SupportedEncodings
 *   EFI_OUT_OF_RESOURCES   memory ran out; nothing was handed out
 *   EFI_NOT_FOUND          a search found nothing
 *   EFI_ABORTED            the protocol database refused a record */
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
#define KEST_EFI_XML_PROTOCOL_GUID                                                 \
  {                                                                                \
    0x4BB0D497, 0x5FAA, 0x426E, { 0xB4, 0x1D, 0xB9, 0x05, 0xF9, 0xA6, 0x9C, 0x64 } \
  }
/* 0ED2B96E-12E5-4DA8-A687-89F02BE91C2C */
#define KEST_EFI_XML_PROTOCOL2_GUID                                                \
  {                                                                                \
    0x0ED2B96E, 0x12E5, 0x4DA8, { 0xA6, 0x87, 0x89, 0xF0, 0x2B, 0xE9, 0x1C, 0x2C } \
  }

/* ------------------------------------------------------------------------
 * Encoded strings
 * --------------------------------------------------------------------- */

/* Encoding tags. Lengths count bytes (tag 1), characters (tag 2) or
 * wchar_t units (tag 4). Tag 1 is one byte per character (U+0000 to
 * U+00FF); narrowing writes '?' for a character above U+00FF. Tag 2 is
 * UTF-8 of 1 to 6 bytes per character; a bad sequence reads as U+FFFD.
 * Tag 3 has no string form: operations that take a tag refuse it
 * (EFI_UNSUPPORTED; a search finds nothing), and UTF-16 input is recognised
 * by its byte-order mark instead. */
#define XML_ENC_CHAR8 1u
#define XML_ENC_UTF8 2u
#define XML_ENC_UTF16 3u
#define XML_ENC_WCHAR 4u

/* Strings the library makes are two blocks, the record and its data,
 * released together with xmlstringfree. A record whose Data is NULL reads
 * as the empty text wherever it is read; the library makes every empty
 * tag-2 text that way. */
typedef struct {
  uint32_t Encoding; /* encoding tag */
  void *Data;        /* zero-terminated units of the tag, may be NULL */
} XML_STRING;

/* ------------------------------------------------------------------------
 * Trees
 * --------------------------------------------------------------------- */

/* Version 2: strings are XML_STRING records. A node owns its strings, its
 * attribute list, its children and every sibling after it; Parent and Prev
 * are back links. Release with FreeXMLData2, after unlinking a node that
 * stands inside a sibling chain. Content NULL means the element has none
 * (an empty-element tag, or no end tag); an element with children is
 * written without its Content. */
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
 * from the C allocator (a client editing a tree allocates them so too).
 * Release with internalFreeXMLData or FreeXMLData. */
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

/* Version 1 operations. Each slot has the contract of the exported function
 * of the same name (below); This is only tested for NULL. */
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

/* Version 2 operations. Each slot has the contract of the exported function
 * of the same name (below). XMLParseDocv2, CreateXMLNode2 and the two
 * writers read SupportedEncodings from This; FreeXMLData2 does not read
 * This at all; the others only test it for NULL. */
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
typedef EFI_STATUS (*KEST_XML2_MARK_COMMENTED)(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node);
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

/* The two records, read-only for as long as the library is loaded, and the
 * GUIDs they are registered under (KEST_EFI_XML_PROTOCOL_GUID and
 * KEST_EFI_XML_PROTOCOL2_GUID). Call through the address the database hands
 * out: a program that names a record directly may be given its own copy by
 * the linker, which works alike but is not the registered address. */
KESTXML_API extern const KEST_EFI_XML_PROTOCOL gParserInternalXML;
KESTXML_API extern const KEST_EFI_XML_PROTOCOL2 gParserInternalXML2;
KESTXML_API extern const EFI_GUID gKestEfiXMLProtocolGuid;
KESTXML_API extern const EFI_GUID gKestEfiXMLProtocolGuid2;

/* Called by the host after loading: each registers one record under its
 * GUID with addProtocolInstanceToDB, with kestXmlLinuxUnload as its unload
 * routine. EFI_SUCCESS, or EFI_ABORTED when the database refuses (the
 * record stays valid, unregistered). Independent of each other. */
KESTXML_API EFI_STATUS kestXmlLinuxInit(void) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS kestXml2LinuxInit(void) KESTXML_NOEXCEPT;
/* Registered with both records; does nothing and returns EFI_SUCCESS. */
KESTXML_API EFI_STATUS kestXmlLinuxUnload(void) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Encoded strings
 * --------------------------------------------------------------------- */

/* Read-only constants; never pass them to xmlstringfree. */
KESTXML_API extern const XML_STRING xmlString1Space;  /* tag 1, " " */
KESTXML_API extern const XML_STRING xmlString4Spaces; /* tag 1, "    " */

/* Length in the tag's unit: bytes (tag 1), characters (tag 2), wchar_t
 * units (tag 4). 0 for NULL, for NULL Data and for any other tag. */
KESTXML_API uint64_t xmlstrlen(const XML_STRING *String) KESTXML_NOEXCEPT;
/* Characters of zero-terminated UTF-8, counted by lead bytes (a stray
 * continuation byte, FE or FF counts as one); never reads past the
 * terminator. 0 for NULL. */
KESTXML_API uint64_t utf8len(const char *Text) KESTXML_NOEXCEPT;
/* A new string with the same tag and a copy of the data; a record without
 * data when the source has none or its tag is not 1, 2 or 4. NULL for NULL
 * or when memory runs out. Release with xmlstringfree. */
KESTXML_API XML_STRING *xmlstrdupe(const XML_STRING *String) KESTXML_NOEXCEPT;
/* A new empty string with zero-filled room for Count units, the terminator
 * included; a record without data for a tag other than 1, 2 or 4. NULL when
 * memory runs out or Count is too large. Release with xmlstringfree. */
KESTXML_API XML_STRING *xmlstringalloc(uint32_t Encoding, uint64_t Count) KESTXML_NOEXCEPT;
/* Releases the data and the record; NULL is ignored. */
KESTXML_API void xmlstringfree(XML_STRING *String) KESTXML_NOEXCEPT;

/* Copy and append, in the destination's tag and units. The source is read
 * by its own tag: between tags 1 and 2 bytes are copied as they are,
 * between an 8-bit tag and tag 4 characters are converted (a bounded copy
 * into UTF-8 never cuts a character). A source without text reads as empty;
 * a destination without data, or of a tag other than 1, 2 or 4, is left
 * alone. The caller provides the room: only xmlstrcat on tags 1 and 2 is
 * bounded (by Size); the Capacity arguments are not used.
 *
 * xmlstrcat: tags 1 and 2 as strlcat, Size being the whole size in bytes of
 * the destination's block; tag 4 appends the whole source. Returns
 * Destination. */
KESTXML_API XML_STRING *xmlstrcat(XML_STRING *Destination, uint64_t Size,
                                  const XML_STRING *Source) KESTXML_NOEXCEPT;
/* As strncpy: at most Count units, the rest of the first Count units
 * zeroed, no terminator when the source fills them. Always returns 0. */
KESTXML_API uint64_t xmlstrncpy(XML_STRING *Destination, uint64_t Capacity,
                                const XML_STRING *Source, uint64_t Count) KESTXML_NOEXCEPT;
/* As strncat: at most Count units, then a terminator. Returns Destination. */
KESTXML_API XML_STRING *xmlstrncat(XML_STRING *Destination, uint64_t Capacity,
                                   const XML_STRING *Source, uint64_t Count) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Encoding conversions
 * --------------------------------------------------------------------- */

/* New plain blocks, released with free; NULL for NULL or when memory runs
 * out. asciiTowchar widens each byte to its value (0 to 255);
 * unicodeToAscii narrows each unit, '?' for a character above U+00FF. */
KESTXML_API wchar_t *asciiTowchar(const char *Text) KESTXML_NOEXCEPT;
KESTXML_API char *unicodeToAscii(const wchar_t *Text) KESTXML_NOEXCEPT;
/* Writes the 1 to 6 UTF-8 bytes of CodePoint and a zero byte; Out must hold
 * at least 7 bytes (NULL is ignored). Code point 0 gives the empty text. */
KESTXML_API void charToutf8(uint32_t CodePoint, char *Out) KESTXML_NOEXCEPT;
/* Decodes the character at *Cursor and moves the cursor past it. A bad
 * sequence returns 0xFFFFFFFF: a stray continuation byte, FE or FF costs
 * one byte, a sequence broken by a byte that does not continue it stops at
 * that byte, an overlong form costs its whole length. At the terminator it
 * returns 0 and stays; it never moves past it. NULL gives 0xFFFFFFFF. */
KESTXML_API uint32_t utf8Tochar(const char **Cursor) KESTXML_NOEXCEPT;
/* Replaces *Text (a block from the C allocator) by a new block of Size
 * units holding *Text followed by Piece, cut to Size - 1 units, and frees
 * the old one. Nothing changes when Text, *Text or Piece is NULL, Size is 0
 * or memory runs out. */
KESTXML_API void strAppend_char(char **Text, const char *Piece, uint64_t Size) KESTXML_NOEXCEPT;
KESTXML_API void strAppend_wchar(wchar_t **Text, const wchar_t *Piece,
                                 uint64_t Size) KESTXML_NOEXCEPT;

/* Builders: a new string of tag Encoding holding Source, released with
 * xmlstringfree. NULL for a NULL Source, a Length of UINT64_MAX, or when
 * memory runs out. An empty tag-2 result is a record without data; a tag
 * other than 1, 2 and 4 gives a record of that tag without data. Length
 * bounds the units read (reading stops at a zero unit too) except where
 * noted: the whole text is read then. */

/* Tag 1 narrows the whole text ('?' above U+00FF); tags 2 and 4 read at
 * most Length units. */
KESTXML_API XML_STRING *xmlstringfromwchar_t(uint32_t Encoding, const wchar_t *Source,
                                             uint64_t Length) KESTXML_NOEXCEPT;
/* Tags 1 and 2 read at most Length bytes; tag 4 widens the whole text. */
KESTXML_API XML_STRING *xmlstringfromchar8(uint32_t Encoding, const char *Source,
                                           uint64_t Length) KESTXML_NOEXCEPT;
/* Tag 2 copies at most Length bytes unchanged; tags 1, 3 and 4 decode the
 * whole text, one U+FFFD ('?' under tag 1) per bad sequence. A tag-3 result
 * holds wchar_t text. */
KESTXML_API XML_STRING *xmlstringfromUtf8(uint32_t Encoding, const char *Source,
                                          uint64_t Length) KESTXML_NOEXCEPT;
/* A new plain wchar_t block (free) of the string's characters, tag 2
 * decoded with U+FFFD per bad sequence. NULL for NULL, for NULL Data, for a
 * tag other than 1, 2 and 4, or when memory runs out. */
KESTXML_API wchar_t *xmlstringtowchar_t(const XML_STRING *String) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Trimming and UTF-16 input
 * --------------------------------------------------------------------- */

/* Remove every run of Character from both ends of Text, in place (the text
 * only gets shorter). NULL and empty texts are left alone. wcstrim returns
 * Text. */
KESTXML_API void strtrim(char *Text, char Character) KESTXML_NOEXCEPT;
KESTXML_API void strtrim_w(wchar_t *Text, wchar_t Character) KESTXML_NOEXCEPT;
KESTXML_API wchar_t *wcstrim(wchar_t *Text, wchar_t Character) KESTXML_NOEXCEPT;
/* Trim spaces, then tabs, then spaces from both ends, in place; line feeds
 * and carriage returns are never trimmed. This is how contents are trimmed. */
KESTXML_API void trimWhiteSpace(char *Text) KESTXML_NOEXCEPT;
KESTXML_API void trimWhiteSpace2(wchar_t *Text) KESTXML_NOEXCEPT;
/* 16-bit units before the first zero unit; 0 for NULL. */
KESTXML_API uint64_t strlen_char16(const uint16_t *Units) KESTXML_NOEXCEPT;
/* For a Document that begins with a UTF-16 mark (FF FE or FE FF): a new
 * block (free) of the text after the mark, one byte per character ('?'
 * above U+00FF, a surrogate pair being one character), and *Flag set to 1.
 * Otherwise Document itself, *Flag untouched. Set *Flag to 0 first. NULL
 * when memory runs out; a NULL Document or Flag returns Document. */
KESTXML_API char *convertUTF16(char *Document, uint8_t *Flag) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-2 tree records
 * --------------------------------------------------------------------- */

/* A new node whose Name is a copy of Name (xmlstrdupe), every other field
 * NULL; linking it into a tree is the caller's work. EFI_INVALID_PARAMETER
 * for a NULL argument, EFI_UNSUPPORTED for a name tag other than 1, 2 or 4
 * or outside SupportedEncodings, EFI_OUT_OF_RESOURCES. */
KESTXML_API EFI_STATUS CreateXMLNode2(const KEST_EFI_XML_PROTOCOL2 *This, const XML_STRING *Name,
                                      XML_NODE2 **Node) KESTXML_NOEXCEPT;
/* Releases Node with its strings, attributes, descendants and every later
 * sibling (not earlier siblings: unlink Node first). This is not read and
 * may be NULL. EFI_INVALID_PARAMETER for a NULL Node; otherwise cannot fail. */
KESTXML_API EFI_STATUS FreeXMLData2(const KEST_EFI_XML_PROTOCOL2 *This,
                                    XML_NODE2 *Node) KESTXML_NOEXCEPT;
/* Releases Attribute, its strings and every attribute after it; NULL is
 * ignored. */
KESTXML_API void freeAttributes2(XML_ATTRIBUTE2 *Attribute) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-2 parser and its steps (working texts are wchar_t)
 *
 * What the parser reads. Comments ("<!--" to the first "-->") are removed
 * first, everywhere, searching again from the start after each removal so
 * that an opener the removal joins together is a comment too; one left
 * open refuses the document. The text must then begin with "<?xml" and
 * hold a '>'. Before the root, white space, processing instructions and a
 * DOCTYPE (its "[...]" subset whole) are skipped. Names end at white space,
 * '/', '>' or '<'; tags match names exactly and same-named elements nest.
 * Attribute values are in single or double quotes, paired left to right in
 * the tag, and kept as written; a '>' inside a closed value does not end
 * the tag, a quote that never closes ends it at the next '>', and a
 * malformed list gives Attributes NULL. A Content is the element's text
 * outside its children in document order, CDATA bodies kept exactly
 * (markers removed), processing instructions dropped, trimmed once with
 * trimWhiteSpace2; it is never NULL for an element that has its end tag.
 * No entity is decoded. An element whose end tag is not within its parent gets
 * Content and Children NULL and its would-be children become its later
 * siblings. Text after the root is ignored.
 * --------------------------------------------------------------------- */

/* Parses Document (tag 1, 2 or 4) into a new tree whose strings carry the
 * document's tag; the tree has Parent and Prev links. A tag-1 or tag-2
 * document may be UTF-16 behind its mark (decoded; narrowed under tag 1);
 * a UTF-8 mark (tag 2) or a leading U+FEFF (tag 4) is skipped. Statuses:
 * EFI_INVALID_PARAMETER for a NULL argument or Data, an empty text, an open
 * comment, a missing declaration, no root element, a root tag that never
 * ends or an unclosed DOCTYPE subset; EFI_UNSUPPORTED for the tag;
 * EFI_OUT_OF_RESOURCES. Release the tree with FreeXMLData2. */
KESTXML_API EFI_STATUS XMLParseDocv2(const KEST_EFI_XML_PROTOCOL2 *This, const XML_STRING *Document,
                                     XML_NODE2 **Root) KESTXML_NOEXCEPT;

/* The steps below read Text as the parser reads an element's content and
 * return new plain blocks (free), or NULL, also when memory runs out. Where
 * *Text is replaced it must be a block from the C allocator; it is freed
 * when replaced, and left as it was when memory runs out. */

/* The name of the first element in Text, skipping CDATA sections,
 * comments, processing instructions and DOCTYPEs before it; NULL when there
 * is none. */
KESTXML_API wchar_t *getNodeName2(const wchar_t *Text) KESTXML_NOEXCEPT;
/* The raw content of the first element named Name, trimmed, with its CDATA
 * sections intact; NULL when there is none, for an empty-element tag, and
 * when no end tag balances it. */
KESTXML_API wchar_t *getNodeContents2(const wchar_t *Text, const wchar_t *Name) KESTXML_NOEXCEPT;
/* As getNodeContents2, and the element is cut out: *Text becomes the text
 * before it followed by the text after it, trimmed. An empty-element tag is
 * cut out too (the result is NULL); an element without end tag leaves *Text
 * as it was. */
KESTXML_API wchar_t *getAndCleanNodeContents2(wchar_t **Text, const wchar_t *Name) KESTXML_NOEXCEPT;
/* Every element of *Text as a chain of siblings (with their subtrees) whose
 * Parent is Parent (Parent itself is not changed), strings under tag
 * Encoding; *Text becomes the text outside them, made as a Content is made.
 * NULL for an empty text, a text without elements, or when memory runs out.
 * Release the chain with FreeXMLData2. */
KESTXML_API XML_NODE2 *getNodeList2(wchar_t **Text, XML_NODE2 *Parent,
                                    uint32_t Encoding) KESTXML_NOEXCEPT;
/* Removes every comment from Text in place, as the parser does. EFI_SUCCESS
 * with *Out = Text; EFI_INVALID_PARAMETER for a NULL argument, an empty
 * text or a comment left open (*Out is then NULL; the comments before it
 * are already removed). */
KESTXML_API EFI_STATUS removeComments(wchar_t *Text, wchar_t **Out) KESTXML_NOEXCEPT;
/* 1 when Text begins with "<?xml" and holds a '>', else 0 (also for NULL). */
KESTXML_API uint32_t isXML2(const wchar_t *Text) KESTXML_NOEXCEPT;
/* Blanks the markers of the first CDATA section of Text and every '<', '>'
 * and '/' of its body, in place, keeping the length. The parser does not
 * use it: it keeps CDATA bodies exactly. */
KESTXML_API void replaceCDATAMarkers2(wchar_t *Text) KESTXML_NOEXCEPT;
/* The attributes of the first start tag named Name, strings under tag
 * Encoding, in tag order with Prev links; NULL when there is none, the list
 * is malformed or memory runs out. Release with freeAttributes2. */
KESTXML_API XML_ATTRIBUTE2 *getNodeAttributes2(const wchar_t *Text, const wchar_t *Name,
                                               uint32_t Encoding) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-2 serializer
 *
 * What the writers write: the given node, its descendants and its later
 * siblings, in the output tag (1, 2 or 4), each tree string read by its own
 * tag. Compact: no white space between elements. Indented: one element per
 * line, four spaces per level of depth counted along Parent links, and a
 * node marked with a CMTNODE attribute written inside an XML comment (with
 * its comment text), its whole subtree in that one comment, and no two
 * dashes together inside it. An element without Content or children is an
 * empty-element tag; one with children is written without its Content. A
 * Content holding '<', an '&' that begins no reference, or "]]>" is written
 * as one CDATA section (each "]]>" and "<!--" split across two), so it
 * reads back the same; other contents are written as they stand (references
 * stay raw), and so is every content inside a comment. An attribute value
 * holding '"' and no '\'' is written in single quotes, every other in double
 * quotes, unescaped. A node without a name or with an empty one, or an
 * attribute without a Name, cannot be written; an attribute without a Value
 * is written empty.
 * --------------------------------------------------------------------- */

/* "<", "/>", ">", "</", " ", "\n", "<!-- ", " -->", all tag 1. */
KESTXML_API extern const XML_STRING constsv2Prefix[8];

/* A new string (xmlstringfree) of the declaration for Encoding followed by
 * the compact text of Node; with Node NULL, the declaration alone. The tree
 * is only read; a comment marker is written as an ordinary attribute.
 * EFI_INVALID_PARAMETER for a NULL This or Result or a node that cannot be
 * written, EFI_UNSUPPORTED for the tag, EFI_OUT_OF_RESOURCES. Declarations:
 * <?xml version="1.0"?> for tag 1, with encoding="UTF-8" for tag 2 and
 * encoding="UTF-32" for tag 4. */
KESTXML_API EFI_STATUS NodeToXMLv2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node,
                                   uint32_t Encoding, XML_STRING **Result) KESTXML_NOEXCEPT;
/* As NodeToXMLv2, indented; the root's start tag follows the declaration on
 * its line and the text ends with a line feed. On success it removes and
 * releases the comment markers of the nodes it wrote, so a second write
 * gives plain elements; a failed write leaves the tree as it was. */
KESTXML_API EFI_STATUS NodeToXMLv2wIndents_Comments(const KEST_EFI_XML_PROTOCOL2 *This,
                                                    XML_NODE2 *Node, uint32_t Encoding,
                                                    XML_STRING **Result) KESTXML_NOEXCEPT;
/* The text of the two writers without the declaration, as a new string
 * (xmlstringfree): compact, or indented with the markers consumed. Prefix is
 * not used. NULL for a NULL Node, a node that cannot be written, or when
 * memory runs out; a tag other than 1, 2 and 4 gives a record of that tag
 * without data. */
KESTXML_API XML_STRING *NodeToXMLv2wPrefix(XML_NODE2 *Node, uint32_t Encoding,
                                           const XML_STRING *Prefix) KESTXML_NOEXCEPT;
KESTXML_API XML_STRING *NodeToXMLv2wPrefix_Indents_Comments(
    XML_NODE2 *Node, uint32_t Encoding, const XML_STRING *Prefix) KESTXML_NOEXCEPT;
/* Appends the attribute list, as the writer writes it, to Buffer's text in
 * Buffer's tag: under tags 1 and 2 cut as strlcat cuts to Size, the whole
 * size of the block in bytes; under tag 4 whole (the caller provides room).
 * Nothing for NULL arguments, a Buffer without data, or an attribute
 * without a Name. */
KESTXML_API void catAttrib2(const XML_ATTRIBUTE2 *Attribute, uint64_t Size,
                            XML_STRING *Buffer) KESTXML_NOEXCEPT;
/* Growing a working buffer: a new string of Buffer's tag with room for its
 * text plus 4096 units, *Capacity (when given) set to that and *Room to
 * 4096. The old buffer is released in every case, NULL returned when memory
 * runs out or Room is NULL. checkforoverflow2 first returns Buffer untouched
 * when *Room is 1 to 4095. */
KESTXML_API XML_STRING *extendBuffer(uint64_t *Room, XML_STRING *Buffer,
                                     uint64_t *Capacity) KESTXML_NOEXCEPT;
KESTXML_API XML_STRING *checkforoverflow2(uint64_t *Room, XML_STRING *Buffer,
                                          uint64_t *Capacity) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-2 queries and comment marking
 * --------------------------------------------------------------------- */

/* Searches compare whole names character by character, case-sensitive, the
 * query read by its own tag and each name by its own; names that are
 * missing are passed over. The result points into the tree.
 * EFI_INVALID_PARAMETER for a NULL argument or a query without Data;
 * EFI_NOT_FOUND when nothing matches or the query's tag is not 1, 2 or 4.
 *
 * GetAttributeByName2: the first attribute of Node with that name. */
KESTXML_API EFI_STATUS GetAttributeByName2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Node,
                                           const XML_STRING *Name,
                                           XML_ATTRIBUTE2 **Attribute) KESTXML_NOEXCEPT;
/* The first of Node, its first child, that child's first child, and so on
 * that has the name. Siblings are never visited.
 * GetNodeByNameBreadthFirstXML2 is the same search. */
KESTXML_API EFI_STATUS GetNodeByNameDepthFirstXML2(const KEST_EFI_XML_PROTOCOL2 *This,
                                                   XML_NODE2 *Node, const XML_STRING *Name,
                                                   XML_NODE2 **Found) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS GetNodeByNameBreadthFirstXML2(const KEST_EFI_XML_PROTOCOL2 *This,
                                                     XML_NODE2 *Node, const XML_STRING *Name,
                                                     XML_NODE2 **Found) KESTXML_NOEXCEPT;
/* Mark Node for the indented writer: a new attribute CMTNODE (tag-1 name
 * and value, whatever the tree's tag) at the head of its list, its value
 * the comment text (Text, copied, or empty). Only Node->Attributes changes:
 * the old head keeps its Prev. Marking twice adds two markers.
 * EFI_INVALID_PARAMETER for a NULL argument, EFI_OUT_OF_RESOURCES (Node
 * unchanged). */
KESTXML_API EFI_STATUS MarkNodeCommented2(const KEST_EFI_XML_PROTOCOL2 *This,
                                          XML_NODE2 *Node) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS MarkNodeCommentedWithText2(const KEST_EFI_XML_PROTOCOL2 *This,
                                                  XML_NODE2 *Node,
                                                  const char *Text) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Tree re-encoding
 * --------------------------------------------------------------------- */

/* A new copy (FreeXMLData2) of Root, its subtree and its later siblings,
 * every string read by its own tag and written under Encoding (narrowing
 * writes '?' above U+00FF); the copy has Parent and Prev links, and a
 * nameless node below the root is copied without a name. Root is only read
 * and is never returned as the copy. EFI_INVALID_PARAMETER for a NULL
 * argument or a Root without Name; EFI_UNSUPPORTED when Encoding or the tag
 * of Root's Name is not 1, 2 or 4; EFI_OUT_OF_RESOURCES. */
KESTXML_API EFI_STATUS ConvertEncodingXML2(const KEST_EFI_XML_PROTOCOL2 *This, XML_NODE2 *Root,
                                           uint32_t Encoding, XML_NODE2 **Copy) KESTXML_NOEXCEPT;
/* The same copy as a plain function, whatever the tree's tag (the three
 * differ only in name). NULL for a NULL Node, a Node without Name, or when
 * memory runs out; a tag other than 1, 2 and 4 gives strings of that tag
 * without data. */
KESTXML_API XML_NODE2 *ConvertAsciitonewEncoding(const XML_NODE2 *Node,
                                                 uint32_t Encoding) KESTXML_NOEXCEPT;
KESTXML_API XML_NODE2 *ConvertUtf8tonewEncoding(const XML_NODE2 *Node,
                                                uint32_t Encoding) KESTXML_NOEXCEPT;
KESTXML_API XML_NODE2 *ConvertwchartonewEncoding(const XML_NODE2 *Node,
                                                 uint32_t Encoding) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-2 debug printing (standard output)
 * --------------------------------------------------------------------- */

/* Listings of a tree for a developer to read: per node "Name   : ",
 * "Content: " (whenever a Content record exists, even empty), "Attributes:"
 * with their "Name   : " and "Value  : " lines, and "Children:", each level
 * four spaces deeper after Prefix ("" for internalDebugPrintNode2); the
 * node's subtree comes before its later siblings. Strings are shown in the
 * locale's multibyte form ('?' where it has none); a missing record prints
 * "(null)". A NULL node, attribute or prefix prints nothing. Each listing
 * is printed whole, under the stream's lock. */
KESTXML_API void internalDebugPrintNode2(const XML_NODE2 *Node) KESTXML_NOEXCEPT;
KESTXML_API void debugPrintNodeXml2(const XML_NODE2 *Node, const wchar_t *Prefix) KESTXML_NOEXCEPT;
KESTXML_API void debugPrintAttributesXml2(const XML_ATTRIBUTE2 *Attribute,
                                          const wchar_t *Prefix) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-1 records and tree conversion
 * --------------------------------------------------------------------- */

/* A new node named with a copy of Name, every other field NULL; NULL for a
 * NULL Name or when memory runs out. */
KESTXML_API XML_NODE *internalCreateXMLNode(const char *Name) KESTXML_NOEXCEPT;
/* Releases Attribute, its strings and every attribute after it; NULL is
 * ignored. */
KESTXML_API void internalFreeAttributes(XML_ATTRIBUTE *Attribute) KESTXML_NOEXCEPT;
/* Releases Node with its strings, attributes, descendants and every later
 * sibling; Parent and Prev are not followed. NULL is ignored. */
KESTXML_API void internalFreeXMLData(XML_NODE *Node) KESTXML_NOEXCEPT;
/* Tree conversions: a new tree of the other form holding Node, its subtree
 * and its later siblings, with Parent and Prev links; the input is only
 * read. NULL for a NULL Node or when memory runs out.
 *
 * To version 1 (internalFreeXMLData): tag-1 and tag-2 strings keep their
 * bytes, tag-4 strings are narrowed ('?' above U+00FF), a record without
 * text becomes "", a missing record stays NULL. */
KESTXML_API XML_NODE *convertXML2toXML1(const XML_NODE2 *Node) KESTXML_NOEXCEPT;
/* To version 2 (FreeXMLData2): every string tag 1; the top-level nodes get
 * Parent as their Parent. */
KESTXML_API XML_NODE2 *convertXML1toXML2(const XML_NODE *Node, XML_NODE2 *Parent) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-1 operations (the slots of gParserInternalXML)
 * --------------------------------------------------------------------- */

/* Every operation returns EFI_INVALID_PARAMETER, before it changes
 * anything, when This or any pointer argument is NULL. */

/* Parses 8-bit Document (or UTF-16 behind its mark, narrowed with '?' above
 * U+00FF) exactly as XMLParseDocv2 parses a tag-1 document, into a new
 * version-1 tree with Parent and Prev links (FreeXMLData). The caller's
 * text is never changed. Statuses as XMLParseDocv2's. */
KESTXML_API EFI_STATUS ParseDoc(const KEST_EFI_XML_PROTOCOL *This, const char *Document,
                                XML_NODE **Root) KESTXML_NOEXCEPT;
/* Prints Node's listing as internalDebugPrintNode does; EFI_SUCCESS. */
KESTXML_API EFI_STATUS DebugPrintNode(const KEST_EFI_XML_PROTOCOL *This,
                                      XML_NODE *Node) KESTXML_NOEXCEPT;
/* The version-2 writers' text of Node and its later siblings, in tag 1
 * after <?xml version="1.0"?>, as a new block (free). The tree is only
 * read: in the indented form a marked node is written as a comment and
 * keeps its marker, and the depth counts from Node, not along Parent.
 * EFI_INVALID_PARAMETER also for a node that cannot be written;
 * EFI_OUT_OF_RESOURCES. */
KESTXML_API EFI_STATUS NodeToXML(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                 char **Text) KESTXML_NOEXCEPT;
/* A new node (FreeXMLData) named with a copy of Name. On
 * EFI_OUT_OF_RESOURCES it stores NULL in *Node. */
KESTXML_API EFI_STATUS CreateXMLNode(const KEST_EFI_XML_PROTOCOL *This, const char *Name,
                                     XML_NODE **Node) KESTXML_NOEXCEPT;
/* internalFreeXMLData and internalFreeAttributes behind a status:
 * EFI_SUCCESS. */
KESTXML_API EFI_STATUS FreeXMLData(const KEST_EFI_XML_PROTOCOL *This,
                                   XML_NODE *Node) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS FreeXMLAttributes(const KEST_EFI_XML_PROTOCOL *This,
                                         XML_ATTRIBUTE *Attribute) KESTXML_NOEXCEPT;
/* Searches compare whole names byte for byte, case-sensitive; a node or
 * attribute without a name is passed over. The result points into the
 * tree; EFI_NOT_FOUND when nothing matches.
 *
 * GetAttributeByName: the first attribute of Node with that name. */
KESTXML_API EFI_STATUS GetAttributeByName(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                          const char *Name,
                                          XML_ATTRIBUTE **Attribute) KESTXML_NOEXCEPT;
/* Node, then its first child, that child's first child, and so on; no
 * sibling is visited. */
KESTXML_API EFI_STATUS GetNodeByNameDepthFirst(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                               const char *Name, XML_NODE **Found) KESTXML_NOEXCEPT;
/* Node, then its later siblings along Next, then its earlier ones along
 * Prev, nearest first; no child is visited. */
KESTXML_API EFI_STATUS GetNodeByNameBreadthFirst(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                                 const char *Name,
                                                 XML_NODE **Found) KESTXML_NOEXCEPT;
/* The indented form of NodeToXML. */
KESTXML_API EFI_STATUS NodeToXMLwIndents_Comments(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                                  char **Text) KESTXML_NOEXCEPT;
/* As MarkNodeCommented2 on the 8-bit tree: a CMTNODE attribute at the head
 * of Node's list, its value a copy of Text or "". EFI_OUT_OF_RESOURCES
 * leaves Node unchanged. */
KESTXML_API EFI_STATUS MarkNodeCommented(const KEST_EFI_XML_PROTOCOL *This,
                                         XML_NODE *Node) KESTXML_NOEXCEPT;
KESTXML_API EFI_STATUS MarkNodeCommentedWithText(const KEST_EFI_XML_PROTOCOL *This, XML_NODE *Node,
                                                 const char *Text) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Version-1 debug printing (standard output)
 * --------------------------------------------------------------------- */

/* The listing of the version-2 printers for the 8-bit tree, strings shown
 * as their bytes; a node has a "Content: " line only when its Content is
 * not empty. */
KESTXML_API void internalDebugPrintNode(const XML_NODE *Node) KESTXML_NOEXCEPT;
KESTXML_API void debugPrintNode2(const XML_NODE *Node, const wchar_t *Prefix) KESTXML_NOEXCEPT;
KESTXML_API void debugPrintAttributes2(const XML_ATTRIBUTE *Attribute,
                                       const wchar_t *Prefix) KESTXML_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Legacy 8-bit parser and writer (plain functions, in no record)
 *
 * The legacy parser reads as the version-2 parser does on 8-bit text, with
 * two differences: comments are not removed but stay in the content as
 * text, markers included, with nothing inside them taken for a tag; and
 * same-named elements do not nest: an element ends at the first end tag of
 * its name. Its steps mirror the version-2 steps on char text.
 * --------------------------------------------------------------------- */

/* A new version-1 tree (internalFreeXMLData) of Document, UTF-16 behind its
 * mark narrowed first ('?' above U+00FF). NULL for NULL, a text that is not
 * an XML document, or when memory runs out; a declaration followed by no
 * element gives a root with every field NULL. */
KESTXML_API XML_NODE *internalParseDoc(const char *Document) KESTXML_NOEXCEPT;
/* 1 when Text begins with "<?xml" and holds a '>', else 0 (also for NULL). */
KESTXML_API uint32_t isXML(const char *Text) KESTXML_NOEXCEPT;
/* A pointer into Text at the '>' that ends the declaration; NULL when
 * isXML fails. */
KESTXML_API const char *getRootNode(const char *Text) KESTXML_NOEXCEPT;
/* As getNodeName2, getNodeContents2 and getAndCleanNodeContents2 in the
 * legacy reading: new blocks (free); where *Text is replaced it must be a
 * block from the C allocator, and it is freed. */
KESTXML_API char *getNodeName(const char *Text) KESTXML_NOEXCEPT;
KESTXML_API char *getNodeContents(const char *Text, const char *Name) KESTXML_NOEXCEPT;
KESTXML_API char *getAndCleanNodeContents(char **Text, const char *Name) KESTXML_NOEXCEPT;
/* As getNodeAttributes2; release with internalFreeAttributes. */
KESTXML_API XML_ATTRIBUTE *getNodeAttributes(const char *Text, const char *Name) KESTXML_NOEXCEPT;
/* As getNodeList2, building 8-bit nodes (internalFreeXMLData). */
KESTXML_API XML_NODE *getNodeList(char **Text, XML_NODE *Parent) KESTXML_NOEXCEPT;

/* The compact text of Node and its later siblings as a new block (free):
 * internalNodeToXML after <?xml version="1.0"?> (the declaration alone for
 * a NULL Node), nodeToXML2 without it (NULL for a NULL Node; Indentation is
 * not used). Quotes and unwritable nodes as for the version-2 writers, but
 * contents are written as they stand, comments in them included. NULL for
 * a node that cannot be written or when memory runs out. */
KESTXML_API char *internalNodeToXML(const XML_NODE *Node) KESTXML_NOEXCEPT;
KESTXML_API char *nodeToXML2(const XML_NODE *Node, const char *Indentation) KESTXML_NOEXCEPT;
/* Appends the attribute list, as the writer writes it, to Destination's
 * text, cut to Size bytes: the room after that text, terminator included.
 * Nothing for NULL arguments, a Size of 0, or an attribute without a Name. */
KESTXML_API void catAttrib(const XML_ATTRIBUTE *Attribute, char *Destination,
                           uint64_t Size) KESTXML_NOEXCEPT;
/* *Count is the room left after Buffer's text. From 1 to 4095: Buffer is
 * returned as it is. Otherwise (0, 4096 or more, or a count that wrapped
 * below zero): a new zero-filled block of the text plus 4096 bytes, *Count
 * set to 4096, and Buffer freed. NULL for a NULL Buffer, or when memory
 * runs out or Count is NULL (Buffer is then freed). */
KESTXML_API char *checkforoverflow(uint64_t *Count, char *Buffer) KESTXML_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KESTXMLDRV_H */
