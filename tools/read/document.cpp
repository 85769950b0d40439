#include "read/document.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "host/failure.hpp"
#include "read/encoding.hpp"

namespace kx::tool {

namespace {

// Room the bytes need beyond the file: a declaration put in front and the
// zero units behind, so that neither makes a second copy of a large file.
constexpr std::size_t kRoom = 64;

std::string readAll(int fd, const std::string &name) {
  std::string bytes;
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(status.st_size) + kRoom);
  }
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got == 0) return bytes;
    if (got < 0) {
      if (errno == EINTR) continue;
      documentError("cannot read " + name + ": " + std::strerror(errno));
    }
    bytes.append(block, static_cast<std::size_t>(got));
  }
}

std::string readFile(const std::string &file, const std::string &name) {
  if (file == "-") return readAll(STDIN_FILENO, name);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) documentError("cannot read " + name + ": " + std::strerror(errno));
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close{fd};
  return readAll(fd, name);
}

bool hasDeclaration(std::string_view text) { return declarationStart(text) != text.npos; }

const char *declarationFor(bool utf8) {
  return utf8 ? R"(<?xml version="1.0" encoding="UTF-8"?>)" : R"(<?xml version="1.0"?>)";
}

// ASCII text as UTF-16 units of the given byte order.
std::string utf16FromAscii(std::string_view text, bool bigEndian) {
  std::string units;
  for (char c : text) {
    units.push_back(bigEndian ? '\0' : c);
    units.push_back(bigEndian ? c : '\0');
  }
  return units;
}

}  // namespace

Document::Document(const std::string &file, std::uint32_t reading, const Host &host)
    : name_(file == "-" ? "standard input" : file) {
  read(readFile(file, name_), reading, host);
}

Document::Document(std::string raw, std::string name, std::uint32_t reading, const Host &host)
    : name_(std::move(name)) {
  read(std::move(raw), reading, host);
}

void Document::read(std::string raw, std::uint32_t reading, const Host &host) {
  if (reading == kAutoEncoding || reading == XML_ENC_WCHAR) {
    encoding_ = detectEncoding(raw, name_);
    // A wide reading is written as UTF-32, which holds every character.
    if (reading == kAutoEncoding) repertoire_ = Repertoire(encoding_);
    const bool direct =
        encoding_.decoding == Decoding::Utf8 || encoding_.decoding == Decoding::EightBit;
    if (!direct) raw_ = raw;
    // A wide reading is written as UTF-32, which holds every character.
    if (reading == kAutoEncoding) repertoire_ = Repertoire(encoding_);
    prepare(decodeStrictly(std::move(raw), encoding_, name_),
            encoding_.decoding == Decoding::EightBit, reading, host);
  } else {
    refuseUnsupported(raw, name_);
    if (reading == XML_ENC_CHAR8) {
      EightBitReading eightBit = eightBitReading(raw);
      repertoire_ = std::move(eightBit.room);
      eightBitEncoding_ = std::move(eightBit.declared);
    }
    tag_ = reading;
    prepareBytes(std::move(raw));
  }
  size_ = bytes_.size();
  // The library reads up to a zero unit: one byte for 8-bit text, two for a
  // UTF-16 document behind its byte-order mark.
  bytes_.append(sizeof(wchar_t), '\0');
}

void Document::prepare(std::string text, bool eightBit, std::uint32_t reading, const Host &host) {
  surveyUtf8_ = !eightBit;
  addedDeclaration_ = !hasDeclaration(text);
  if (addedDeclaration_) {
    addedSize_ = std::strlen(declarationFor(!eightBit));
    text.insert(0, declarationFor(!eightBit));
  }
  if (reading == XML_ENC_WCHAR) {
    tag_ = XML_ENC_WCHAR;
    wide_ = host.strings().wide(text, !eightBit);
  } else {
    tag_ = eightBit ? XML_ENC_CHAR8 : XML_ENC_UTF8;
  }
  bytes_ = std::move(text);
}

// The bytes go to the library as they are; the survey reads their characters.
void Document::prepareBytes(std::string raw) {
  bytes_ = std::move(raw);
  const FileEncoding marked = encodingByMark(bytes_);
  const bool utf8 = tag_ == XML_ENC_UTF8;
  std::string utf16;
  std::string_view characters;
  switch (marked.decoding) {
    case Decoding::Utf16:
      utf16 = decodeUtf16Leniently(bytes_, marked);
      characters = utf16;
      if (tag_ == XML_ENC_CHAR8) narrowing_ = findNarrowing(utf16);
      break;
    case Decoding::Wide:
      survey_.emplace();
      return;  // the library cannot read these; it says so
    default:
      characters = std::string_view(bytes_).substr(marked.markSize);
      // Bytes read as UTF-8 must be UTF-8: the library would make U+FFFD of them.
      if (utf8) checkInPlace(characters, marked, name_);
      break;
  }
  const bool surveyUtf8 = utf8 || marked.decoding == Decoding::Utf16;
  if (hasDeclaration(characters)) {
    survey_ = surveyDocument(characters, 0, surveyUtf8);
    return;
  }
  addedDeclaration_ = true;
  const std::string declaration = declarationFor(utf8);
  // The survey reads what the library will: the text behind the declaration added.
  survey_ = surveyDocument(declaration + std::string(characters), declaration.size(), surveyUtf8);
  bytes_.insert(marked.markSize, marked.decoding == Decoding::Utf16
                                     ? utf16FromAscii(declaration, marked.name == "UTF-16BE")
                                     : declaration);
}

const Survey &Document::survey() const {
  if (!survey_) {
    survey_ = surveyDocument(std::string_view(bytes_).substr(0, size_), addedSize_, surveyUtf8_);
  }
  return *survey_;
}

XML_STRING Document::string() const {
  void *data = tag_ == XML_ENC_WCHAR ? static_cast<void *>(const_cast<wchar_t *>(wide_.c_str()))
                                     : static_cast<void *>(const_cast<char *>(bytes_.c_str()));
  return XML_STRING{tag_, data};
}

}  // namespace kx::tool
