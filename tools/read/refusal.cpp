#include "read/refusal.hpp"

#include <cstdio>
#include <new>
#include <vector>

#include "host/failure.hpp"
#include "parse/span_recorder.hpp"
#include "read/document.hpp"

namespace kx::tool {

namespace {

std::string missingEnd(std::string_view name) {
  return "element <" + std::string(name) +
         "> has no end tag; written back, its content would be lost";
}

// The library's reading of the document, told by the span recorder: what it
// gives up and what it reads past, in the order the reader meets them. A
// refusal stops the reading (the model answers as if memory ran out).
class Surveyor {
  struct Tag {
    std::size_t lt, nameEnd;  // where a start tag and its name end
  };

 public:
  Surveyor(std::string_view text, std::size_t added, bool utf8)
      : text_(text), added_(added), utf8_(utf8) {}

  Survey run() {
    const XML_STRING string{utf8_ ? XML_ENC_UTF8 : XML_ENC_CHAR8, const_cast<char *>(text_.data())};
    DocumentText prepared;
    CommentMap map;
    Status status = prepareDocument(string, prepared, &map);
    if (status == Status::kNoMemory) throw std::bad_alloc();
    // A document the parser refuses (an open comment, no root) it names itself.
    if (status != Status::kOk || !prepared.bytes || !map.mapped) return survey_;
    SpanRecorder<unsigned char, Surveyor> recorder(
        *this, {prepared.bytes, prepared.bytes + prepared.length}, map);
    status = recorder.record();
    if (status == Status::kNoMemory && !survey_.refusal) throw std::bad_alloc();
    if (!survey_.refusal && givenUp_) refuse(givenUp_->lt, missingEnd(nameOf(*givenUp_)));
    return survey_;
  }

  // The recorder's model.
  bool declaration(std::size_t) { return true; }
  bool doctype(std::size_t, std::size_t) { return dropped(survey_.dropped.doctypes); }
  bool element(std::size_t lt, std::size_t nameEnd, std::size_t, bool selfClosing, bool) {
    if (!met()) return false;
    if (!selfClosing) open_.push_back({lt, nameEnd});
    return true;
  }
  bool attribute(std::size_t, std::size_t, std::size_t, std::size_t) { return true; }
  bool endElement(std::size_t, std::size_t) {
    if (!met()) return false;
    open_.pop_back();
    return true;
  }
  // A run of elements given up together ends with the outermost, which
  // holds the others: that one is named.
  bool givenUp() {
    givenUp_ = open_.back();
    open_.pop_back();
    return true;
  }
  bool text(std::size_t, std::size_t, bool) { return met(); }
  bool comment(std::size_t, std::size_t) { return dropped(survey_.dropped.comments); }
  void swallowed(std::size_t) {}
  bool instruction(std::size_t, std::size_t) { return dropped(survey_.dropped.instructions); }
  bool elementAfterRoot(std::size_t lt, std::size_t nameEnd) {
    if (!met()) return false;
    refuse(lt, "element <" + std::string(nameOf({lt, nameEnd})) +
                   "> stands after the root element; written back, it would be lost");
    return false;
  }

 private:
  // Any event after elements were given up: the run is over, and it stops
  // the reading.
  bool met() {
    if (!givenUp_) return true;
    refuse(givenUp_->lt, missingEnd(nameOf(*givenUp_)));
    return false;
  }

  bool dropped(std::size_t &count) {
    if (!met()) return false;
    ++count;
    return true;
  }

  std::string_view nameOf(const Tag &tag) const {
    return text_.substr(tag.lt + 1, tag.nameEnd - tag.lt - 1);
  }

  void refuse(std::size_t offset, std::string reason) {
    survey_.refusal =
        Refusal{positionAt(text_.substr(added_), offset - added_, utf8_), std::move(reason)};
  }

  std::string_view text_;
  std::size_t added_;
  bool utf8_;
  Survey survey_;
  std::vector<Tag> open_;
  std::optional<Tag> givenUp_;
};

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
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

}  // namespace

Survey surveyDocument(std::string_view text, std::size_t added, bool utf8) {
  // The parser reads up to the first NUL: trailing NULs lose nothing, a NUL
  // with text after it cuts the document short.
  const std::size_t nul = text.find('\0');
  if (nul != text.npos) {
    if (text.find_first_not_of('\0', nul) != text.npos) {
      Survey survey;
      survey.refusal = Refusal{positionAt(text.substr(added), nul - added, utf8),
                               "a NUL character; the document would end here and lose the rest"};
      return survey;
    }
    text = text.substr(0, nul);
  }
  return Surveyor(text, added, utf8).run();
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
