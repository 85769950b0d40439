#include "read/diagnosis.hpp"

#include <new>

#include "host/failure.hpp"
#include "host/status.hpp"
#include "parse/comment_removal.hpp"
#include "read/document.hpp"
#include "read/encoding.hpp"
#include "xmlchars/xml_chars.hpp"

namespace kx::tool {

namespace {

using namespace std::literals;

// The reason for a document the parser found malformed, following the order
// in which it checks: comments go first, then the declaration, then the root.
std::string malformedReason(const Document &document) {
  const std::string_view bytes = document.bytes();
  const std::uint32_t encoding = document.tag();
  if (bytes.substr(0, 4) == "\xFF\xFE\0\0"sv || bytes.substr(0, 4) == "\0\0\xFE\xFF"sv) {
    return encoding == XML_ENC_WCHAR
               ? "the document is empty"
               : "the file is UTF-32: read it without --encoding, or with --encoding wchar";
  }
  const bool hasUtf16Mark =
      bytes.substr(0, 2) == "\xFF\xFE"sv || bytes.substr(0, 2) == "\xFE\xFF"sv;
  if (encoding == XML_ENC_CHAR8 && !hasUtf16Mark && bytes.substr(0, 3) == "\xEF\xBB\xBF"sv) {
    return "not an XML document: it must begin with <?xml (8-bit text allows no UTF-8 "
           "byte-order mark; read it with --encoding utf8)";
  }
  // Only the markup matters here, and it is ASCII: UTF-8 and 8-bit text are
  // read as their bytes, UTF-16 behind its mark as the reading decodes it.
  const FileEncoding marked = encodingByMark(bytes);
  std::string text = marked.decoding == Decoding::Utf16
                         ? decodeUtf16Leniently(bytes, marked)
                         : std::string(bytes.substr(marked.markSize));
  // Comments go as the library removes them, with its own removal.
  std::size_t length = 0;
  auto *units = reinterpret_cast<unsigned char *>(text.data());
  if (removeCommentsFrom(units, text.size(), units, &length) != Status::kOk)
    return "a comment is not closed: <!-- without -->";
  text.resize(length);
  if (text.empty()) return "the document is empty";
  if (!text.starts_with("<?xml")) {
    return xml::isSpace(text[0])
               ? "not an XML document: it must begin with <?xml, with nothing before it"
               : "not an XML document: it must begin with <?xml";
  }
  const std::size_t end = text.find("?>");
  const bool onlyDeclaration =
      end == text.npos || text.find_first_not_of(" \t\r\n", end + 2) == text.npos;
  if (!onlyDeclaration) return "no root element";
  // The declaration the tool put in front is not the user's.
  return document.addedDeclaration() ? "the document is empty"
                                     : "no root element after the XML declaration";
}

// The parser answers EFI_INVALID_PARAMETER for every document it refuses;
// the text itself tells which rule it broke.
std::string explainRefusal(EFI_STATUS status, const Document &document) {
  std::string reason;
  switch (status) {
    case EFI_INVALID_PARAMETER:
      reason = malformedReason(document);
      break;
    case EFI_UNSUPPORTED:
      reason = "the record does not support this encoding";
      break;
    case EFI_OUT_OF_RESOURCES:
      reason = "out of memory";
      break;
    default:
      reason = "the parser gave up";
      break;
  }
  return reason + " (" + statusName(status) + ")";
}

}  // namespace

void parseFailed(EFI_STATUS status, const Document &document) {
  if (status == EFI_OUT_OF_RESOURCES) throw std::bad_alloc();
  documentError(document.name() + ": " + explainRefusal(status, document));
}

}  // namespace kx::tool
