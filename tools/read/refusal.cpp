/*
 * Decides whether a document can be written back without silent loss, and words what the user is
 * told. surveyDocument has refuseNul settle NULs first, then runs the recorder over the prepared
 * text with a Surveyor as its model, which gathers the refusal and the dropped counts.
 * refuseDamaged and noteDropped work later from the survey a Document carries: the first ends in
 * an error, the second only prints.
 */
#include "read/refusal.hpp"

#include <cstdio>
#include <new>
#include <vector>

#include "host/failure.hpp"
#include "parse/span_recorder.hpp"
#include "read/document.hpp"
#include "read/surveyor.hpp"

namespace kx::tool {

namespace {

std::string counted(std::size_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "2 comments, the DOCTYPE and 1 processing instruction", or "" for nothing.
std::string describeDropped(const Dropped &dropped) {
  std::vector<std::string> parts;
  if (dropped.comments) parts.push_back(counted(dropped.comments, "comment", "comments"));
  if (dropped.doctypes)
    parts.push_back(dropped.doctypes == 1 ? "the DOCTYPE"
                                          : counted(dropped.doctypes, "DOCTYPE", "DOCTYPEs"));
  if (dropped.instructions) {
    parts.push_back(
        counted(dropped.instructions, "processing instruction", "processing instructions"));
  }
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Two parts are joined by " and " alone; with three, the first gap gets the comma.
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

}  // namespace

std::optional<Survey> refuseNul(std::string_view &text, std::size_t added, bool utf8) {
  const std::size_t nul = text.find('\0');
  if (nul == text.npos) return std::nullopt;
  // Shortens the caller's own view: "<a/>" followed by two NULs becomes four characters.
  if (text.find_first_not_of('\0', nul) == text.npos) {
    text = text.substr(0, nul);
    return std::nullopt;
  }
  Survey survey;
  // The added prefix must hold no NUL, or nul - added would wrap. With added 40 and nul 45, the
  // place is told for offset 5.
  survey.refusal = Refusal{positionAt(text.substr(added), nul - added, utf8),
                           "a NUL character; the document would end here and lose the rest"};
  return survey;
}

Survey surveyDocument(std::string_view text, std::size_t added, bool utf8) {
  // This comes first because the XML_STRING below is given a pointer but no length.
  if (std::optional<Survey> nul = refuseNul(text, added, utf8)) return std::move(*nul);
  const XML_STRING string{utf8 ? XML_ENC_UTF8 : XML_ENC_CHAR8, const_cast<char *>(text.data())};
  DocumentText prepared;
  CommentMap map;
  const Status status = prepareDocument(string, prepared, &map);
  if (status == Status::kNoMemory) throw std::bad_alloc();
  // A document the parser refuses (an open comment, no root) it names itself.
  if (status != Status::kOk || !prepared.bytes || !map.mapped) return {};
  // Names and places are cut from text, not from the prepared bytes, so the recorder needs map to
  // lead back to it.
  Surveyor surveyor(text, added, utf8);
  SpanRecorder<unsigned char, Surveyor> recorder(
      surveyor, {prepared.bytes, prepared.bytes + prepared.length}, map);
  return surveyor.finish(recorder.record());
}

void refuseDamaged(const Document &document) {
  const auto &refusal = document.survey().refusal;
  if (!refusal) return;
  documentError(document.name() + ":" + std::to_string(refusal->at.line) + ":" +
                std::to_string(refusal->at.column) + ": " + refusal->reason);
}

void noteDropped(const Document &document) {
  const std::string dropped = describeDropped(document.survey().dropped);
  if (dropped.empty()) return;
  std::fprintf(stderr, "kestxml: %s: not written back (the tree does not hold them): %s\n",
               document.name().c_str(), dropped.c_str());
}

}  // namespace kx::tool
