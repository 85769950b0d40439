// The well-formedness checker beside a second opinion: libxml2 reading the
// same bytes with no network and no DTD loading. No input may crash or hang
// the checker, and every verdict that differs from libxml2's must be one of
// the known differences below, each a rule libxml2 reads otherwise;
// anything else is a finding. The internal subset is read again as the
// tool's values read it, which must not fail where the check passed.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "check/checker.hpp"

namespace {

void quiet(void *, const char *, ...) {}

// libxml2's verdict on UTF-8 text: whether it found the document well-formed.
bool libxml2Accepts(std::string_view text) {
  xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
  if (!context) return false;
  xmlCtxtUseOptions(context,
                    XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  xmlParseDocument(context);
  const bool accepted = context->wellFormed;
  if (context->myDoc) xmlFreeDoc(context->myDoc);
  xmlFreeParserCtxt(context);
  return accepted;
}

bool contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// Whether the document type declaration holds "%name;" (a declaration's
// "% name" has white space after the '%').
bool holdsParameterReference(std::string_view text) {
  const std::size_t doctype = text.find("<!DOCTYPE");
  if (doctype == std::string_view::npos) return false;
  for (std::size_t at = text.find('%', doctype); at != std::string_view::npos;
       at = text.find('%', at + 1)) {
    const unsigned char next = at + 1 < text.size() ? text[at + 1] : ' ';
    if (std::isalpha(next) || next == '_' || next == ':' || next >= 0x80) return true;
  }
  return false;
}

// Why the two verdicts may differ on this input, or null.
const char *knownDifference(std::string_view text, const kx::tool::xmlcheck::Violation *ours) {
  // libxml2 takes version="1." with no digit after the dot; [26] VersionNum is '1.' [0-9]+.
  if (ours && ours->message == "the version '1.' is no XML 1.x") return "VersionNum";
  // libxml2 takes "NDATA" with no notation name after it; [76] NDataDecl asks for one.
  if (ours && ours->message.starts_with("expected a notation name")) return "NDATA name";
  // libxml2 reads a '[' right after the DOCTYPE's '>' as its internal subset.
  if (ours && ours->message.starts_with("text before the root element") && ours->offset > 0 &&
      ours->offset < text.size() && text[ours->offset] == '[' && text[ours->offset - 1] == '>')
    return "subset after the DOCTYPE";
  // libxml2 reads "<!DOCTYPEname" without the white space [28] doctypedecl asks for.
  if (ours && ours->message.starts_with("expected white space after '<!DOCTYPE'"))
    return "DOCTYPE space";
  // A declaration that names an encoding makes libxml2 decode by it; here the checker reads
  // the bytes as UTF-8 (the file reader decodes before it checks).
  // (An instruction whose target merely begins with "xml" is no declaration.)
  const bool declared = text.size() > 5 && text.starts_with("<?xml") &&
                        std::isspace(static_cast<unsigned char>(text[5]));
  const std::string_view declaration =
      declared ? text.substr(0, text.find("?>")) : std::string_view();
  if (contains(declaration, "encoding")) return "encoding";
  // Where the internal subset holds a parameter-entity reference and the
  // document is not standalone, an undeclared entity breaks a validity
  // constraint, not a well-formedness one (the recommendation's Entity
  // Declared); libxml2 refuses some such documents.
  if (!ours && !contains(declaration, "standalone") && holdsParameterReference(text))
    return "undeclared entity beside a parameter-entity reference";
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  xmlSetGenericErrorFunc(nullptr, quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  // libxml2 reads a byte-order mark and wide text itself: compare UTF-8 without a mark.
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) {
    (void)kx::tool::xmlcheck::checkText(text);
    return 0;
  }
  const auto ours = kx::tool::xmlcheck::checkText(text);
  if (ours && ours->offset > size) {
    std::fprintf(stderr, "check failed: fault placed past the end: %zu of %zu\n", ours->offset,
                 size);
    std::abort();
  }
  // The subset's declarations as the document's values read them: a
  // well-formed document's read without a fault.
  if (const std::size_t at = text.find("<!DOCTYPE"); at != std::string_view::npos) {
    kx::tool::xmlcheck::Subset subset;
    const auto fault = kx::tool::xmlcheck::readSubset(text.substr(at), subset);
    if (fault && !ours && at == 0) {
      std::fprintf(stderr, "check failed: the subset of a well-formed document refused: %s\n",
                   fault->message.c_str());
      std::abort();
    }
  }
  const bool theirs = libxml2Accepts(text);
  if (!ours == theirs || knownDifference(text, ours ? &*ours : nullptr)) return 0;
  std::fprintf(stderr, "check failed: verdicts differ: the checker %s, libxml2 %s\n",
               ours ? ("refuses: " + ours->message + " (" + ours->rule + ")").c_str() : "accepts",
               theirs ? "accepts" : "refuses");
  std::abort();
}
