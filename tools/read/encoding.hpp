// What a file's bytes are and how they become the text the library reads:
// the byte-order mark decides, else the XML declaration, else UTF-8. Other
// encodings are converted to UTF-8 with iconv; bytes that are not valid in
// the file's encoding are refused with their place, never replaced.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kx::tool {

struct Position {
  std::size_t line = 1, column = 1;
};

// The place of the character that starts at offset in text. Columns count
// characters: UTF-8 sequences, or bytes of 8-bit text.
Position positionAt(std::string_view text, std::size_t offset, bool utf8);

// Where the XML declaration of an 8-bit-compatible text begins: where the
// parser looks for it, after blanks and comments (the parser says what it
// thinks of those); npos when there is none.
std::size_t declarationStart(std::string_view text);

enum class Decoding {
  Utf8,       // UTF-8, with or without its byte-order mark
  EightBit,   // ISO-8859-1 or US-ASCII: the library's 8-bit text
  Utf16,      // UTF-16 behind its byte-order mark, which the library reads itself
  Converted,  // an 8-bit-compatible encoding iconv converts: Shift_JIS, windows-1251, ...
  Wide,       // UTF-32, or UTF-16 without a mark: iconv converts, the library cannot read it
};

struct FileEncoding {
  Decoding decoding = Decoding::Utf8;
  std::string name;          // the name iconv knows it by, or the declared one
  std::size_t markSize = 0;  // bytes of the byte-order mark
  bool ascii = false;        // EightBit that allows only 7-bit bytes
};

// The encoding a byte-order mark names, or the zeros around a first '<'
// (UTF-16 or UTF-32 without a mark); UTF-8 with no mark when neither.
FileEncoding encodingByMark(std::string_view bytes);

// Throws a Failure naming file when its first bytes show an encoding the
// tool does not read at all (EBCDIC).
void refuseUnsupported(std::string_view bytes, const std::string &file);

// The mark first, then the declaration (after refuseUnsupported). Throws a Failure naming file when
// the declared encoding cannot be what the file is written in.
FileEncoding detectEncoding(std::string_view bytes, const std::string &file);

// The characters of the file after its byte-order mark: UTF-8 for every form
// but EightBit, whose bytes stay as they are. Throws a Failure naming file
// when this system cannot convert the encoding, or with the line and column
// of the first bytes that are not valid in the encoding.
std::string decodeStrictly(std::string bytes, const FileEncoding &encoding,
                           const std::string &file);

// For text the library reads as it is (Utf8 or EightBit, after the mark):
// throws a Failure naming file with the line and column of the first bytes
// the encoding does not allow.
void checkInPlace(std::string_view text, const FileEncoding &encoding, const std::string &file);

// The same for a UTF-16 file, where a unit that does not decode reads as
// U+FFFD, as the library reads it.
std::string decodeUtf16Leniently(std::string_view bytes, const FileEncoding &encoding);

// The characters a file's encoding can hold, so that new text given on the
// command line is refused rather than changed when it cannot be written.
class Repertoire {
 public:
  Repertoire();  // every character
  explicit Repertoire(const FileEncoding &encoding);
  // Only the ASCII characters (new bytes in a file read as it stands, whose
  // encoding is not UTF-8).
  static Repertoire ascii(std::string name);

  bool holds(char32_t c) const;
  const std::string &name() const { return name_; }

 private:
  enum class Kind { Every, Latin1, Ascii, Converted } kind_ = Kind::Every;
  std::string name_ = "UTF-8";
  std::shared_ptr<void> converter_;  // UTF-8 to the encoding, for Converted
};

// A document whose bytes go to the library as they are and come back out
// as 8-bit text: what new text may hold (it is put in as UTF-8 bytes, which
// only a UTF-8 file, or one without a declaration, reads as the same
// characters; a UTF-16 file is narrowed to ISO-8859-1 as it is read), and
// the encoding the written declaration names (none: the file named none).
struct EightBitReading {
  Repertoire room;
  std::optional<std::string> declared;
};
EightBitReading eightBitReading(std::string_view bytes);

// A character above U+00FF in a text that is narrowed to 8-bit text, where
// it would become '?': the first, its place, and how many there are.
struct Narrowing {
  char32_t first = 0;
  std::string shown;  // the character as UTF-8
  Position at;
  std::size_t count = 0;
};
std::optional<Narrowing> findNarrowing(std::string_view utf8);

}  // namespace kx::tool
