// The document the user named, read whole and held in the form the library
// is handed. By default (the auto reading) its characters are taken in the
// file's own encoding and given to the library as UTF-8, or as 8-bit text
// for ISO-8859-1 and US-ASCII; with a tag, the bytes go as they are
// (char8, utf8) or are widened by the library's builders (wchar). A file
// without an XML declaration gets one in front, in its own encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "KestXMLDrv.h"
#include "host/host.hpp"
#include "read/encoding.hpp"
#include "read/refusal.hpp"

namespace kx::tool {

// The reading that follows the file's byte-order mark and declaration.
constexpr std::uint32_t kAutoEncoding = 0;

class Document {
 public:
  // file "-" reads standard input; reading is kAutoEncoding or a tag.
  // Throws a Failure when the file cannot be read, names an encoding this
  // system cannot convert, or holds bytes that its encoding does not allow.
  Document(const std::string &file, std::uint32_t reading, const Host &host);
  // The same for bytes already in memory (a text about to be written, read
  // back), named name.
  Document(std::string raw, std::string name, std::uint32_t reading, const Host &host);

  // Valid while the Document lives.
  XML_STRING string() const;
  const char *text() const { return bytes_.c_str(); }
  // The text handed to the library, in bytes (UTF-8 for wchar_t text).
  std::string_view bytes() const { return {bytes_.data(), size_}; }
  // The tag the text is parsed with.
  std::uint32_t tag() const { return tag_; }
  const std::string &name() const { return name_; }
  // Whether the file had no XML declaration and the tool put one in front.
  bool addedDeclaration() const { return addedDeclaration_; }
  // What the file holds that the tree would lose; made when first asked,
  // so that it can be made beside other work (by one thread at a time).
  const Survey &survey() const;
  // Whether the survey is made; where one reading of the text that serves
  // other work too has made it, it is kept here. What such a reading
  // surveys: the characters handed to the library (UTF-8, or 8-bit text).
  bool surveyed() const { return survey_.has_value(); }
  void keepSurvey(Survey survey) const { survey_ = std::move(survey); }
  bool surveysUtf8() const { return surveyUtf8_; }
  // The characters new text may hold to be written in the file's encoding.
  const Repertoire &repertoire() const { return repertoire_; }
  // For a document read as 8-bit text: the encoding its written declaration
  // names, and the first character above U+00FF the reading narrows to '?'.
  const std::optional<std::string> &eightBitEncoding() const { return eightBitEncoding_; }
  const std::optional<Narrowing> &narrowing() const { return narrowing_; }
  // The file's encoding, as the auto reading found it (UTF-8 for a tag).
  const FileEncoding &encoding() const { return encoding_; }
  // The file's bytes as read, for an encoding whose text was converted;
  // empty when the text handed over is the file's bytes after their mark.
  const std::string &converted() const { return raw_; }
  // The bytes of the declaration the tool put in front (0 when none).
  std::size_t addedSize() const { return addedSize_; }

 private:
  void prepare(std::string text, bool eightBit, std::uint32_t reading, const Host &host);
  void prepareBytes(std::string raw);
  void read(std::string raw, std::uint32_t reading, const Host &host);

  std::string name_;
  std::uint32_t tag_;
  std::string bytes_;  // followed by enough zero bytes to end any unit width
  std::size_t size_ = 0;
  std::wstring wide_;
  mutable std::optional<Survey> survey_;
  bool surveyUtf8_ = true;  // the survey, until made: of bytes_ behind the added declaration
  Repertoire repertoire_;
  std::optional<std::string> eightBitEncoding_;
  std::optional<Narrowing> narrowing_;
  bool addedDeclaration_ = false;
  std::size_t addedSize_ = 0;
  FileEncoding encoding_;
  std::string raw_;
};

}  // namespace kx::tool
