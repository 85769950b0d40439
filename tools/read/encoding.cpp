#include "read/encoding.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "base/status.hpp"
#include "host/failure.hpp"
#include "parse/comment_removal.hpp"
#include "xmlchars/xml_chars.hpp"

namespace kx::tool {

namespace {

using namespace std::literals;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool namedAmong(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names) {
    if (sameName(name, candidate)) return true;
  }
  return false;
}

// The value of encoding="..." in the XML declaration at the start of an
// 8-bit-compatible text, if there is one.
std::optional<std::string> declaredEncoding(std::string_view text) {
  const std::size_t at = declarationStart(text);
  if (at == text.npos) return std::nullopt;
  const std::size_t end = text.find("?>", at);
  std::string_view declaration = text.substr(at, end == text.npos ? text.npos : end - at);
  for (std::size_t key = 0; (key = declaration.find("encoding", key)) != declaration.npos;
       key += 8) {
    if (!xml::isSpace(declaration[key - 1])) continue;
    std::size_t i = key + 8;
    while (i < declaration.size() && xml::isSpace(declaration[i])) ++i;
    if (i >= declaration.size() || declaration[i] != '=') continue;
    ++i;
    while (i < declaration.size() && xml::isSpace(declaration[i])) ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) continue;
    const std::size_t close = declaration.find(declaration[i], i + 1);
    if (close == declaration.npos) continue;
    return std::string(declaration.substr(i + 1, close - i - 1));
  }
  return std::nullopt;
}

// The byte order of a text without a mark whose first character is '<',
// told by where its zero bytes stand.
std::optional<std::string> wideWithoutMark(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 4);
  if (head == "<\0\0\0"sv) return "UTF-32LE";
  if (head == "\0\0\0<"sv) return "UTF-32BE";
  if (head.size() == 4 && head[0] == '<' && head[1] == '\0' && head[3] == '\0') return "UTF-16LE";
  if (head.size() == 4 && head[0] == '\0' && head[1] == '<' && head[2] == '\0') return "UTF-16BE";
  return std::nullopt;
}

struct CloseIconv {
  void operator()(void *descriptor) const { ::iconv_close(static_cast<iconv_t>(descriptor)); }
};
using Converter = std::unique_ptr<void, CloseIconv>;

std::optional<Converter> openToUtf8(const std::string &from) {
  const iconv_t descriptor = ::iconv_open("UTF-8", from.c_str());
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  return Converter(descriptor);
}

// What a conversion stopped at: where in the input, and why.
struct Stop {
  std::size_t offset;
  bool incomplete;  // the input ends inside a character
};

// Converts input to UTF-8 into out. A sequence that does not convert stops
// the conversion unless replaceWidth is given: then that many bytes read as
// U+FFFD and the conversion goes on.
std::optional<Stop> convert(const Converter &converter, std::string_view input, std::string &out,
                            std::size_t replaceWidth = 0) {
  auto *descriptor = static_cast<iconv_t>(converter.get());
  char *in = const_cast<char *>(input.data());
  std::size_t inLeft = input.size();
  out.resize(input.size() + input.size() / 2 + 16);
  std::size_t used = 0;
  for (;;) {
    char *put = out.data() + used;
    std::size_t room = out.size() - used;
    const std::size_t result = ::iconv(descriptor, &in, &inLeft, &put, &room);
    used = out.size() - room;
    if (result != static_cast<std::size_t>(-1)) {
      // The shift state ends, for the encodings that have one.
      if (::iconv(descriptor, nullptr, nullptr, &put, &room) != static_cast<std::size_t>(-1)) {
        used = out.size() - room;
        out.resize(used);
        return std::nullopt;
      }
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    const std::size_t offset = input.size() - inLeft;
    if (replaceWidth == 0 || (errno != EILSEQ && errno != EINVAL)) {
      out.resize(used);
      return Stop{offset, errno == EINVAL};
    }
    const std::size_t skip = std::min(replaceWidth, inLeft);
    if (out.size() - used < 3) out.resize(out.size() * 2);
    std::memcpy(out.data() + used, "\xEF\xBF\xBD", 3);
    used += 3;
    in += skip;
    inLeft -= skip;
  }
}

// Where the first byte above 0x7F lies from i on (or the end): ASCII, most
// of any markup, passed over eight bytes at a time.
std::size_t nextNonAscii(std::string_view text, std::size_t i) {
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

// Where text stops being strict UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
std::optional<Stop> firstBadUtf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      i = nextNonAscii(text, i);
      continue;
    }
    std::size_t more;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return Stop{i, false};
    }
    for (std::size_t k = 1; k <= more; ++k) {
      if (i + k >= text.size()) return Stop{i, true};
      const unsigned char next = byte(i + k);
      if (k == 1 ? next < low || next > high : (next & 0xC0) != 0x80) return Stop{i, false};
    }
    i += more + 1;
  }
  return std::nullopt;
}

std::optional<Stop> firstNonAscii(std::string_view text) {
  const std::size_t at = nextNonAscii(text, 0);
  if (at < text.size()) return Stop{at, false};
  return std::nullopt;
}

// An encoding name as a message shows it: a long one is cut, as the file
// may hold anything there.
std::string shown(std::string_view name) {
  constexpr std::size_t kLongest = 64;
  if (name.size() <= kLongest) return std::string(name);
  std::size_t cut = kLongest;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut)) + "\u2026";
}

[[noreturn]] void refuseBytes(const std::string &file, Position at, const FileEncoding &encoding,
                              std::string_view rest, const Stop &stop) {
  std::string message =
      file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
  if (stop.incomplete) {
    message += "the file ends inside a character of " + shown(encoding.name);
  } else {
    message += "bytes not valid in " + shown(encoding.name) + ":";
    for (unsigned char c : rest.substr(0, 4)) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", c);
      message += hex;
    }
  }
  documentError(message);
}

}  // namespace

// The parser removes comments before it looks for the declaration, with
// the removal used here. It changes the head of a text only where that
// begins "<!" (a comment, or an opener a removal re-joins), so another text
// is read as it is and costs no copy.
std::size_t declarationStart(std::string_view text) {
  auto declarationAt = [](std::string_view rest, std::size_t at) {
    return rest.substr(at, 5) == "<?xml" && at + 5 < rest.size() && xml::isSpace(rest[at + 5]);
  };
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == text.npos) return text.npos;
  if (text.substr(first, 2) != "<!") return declarationAt(text, first) ? first : text.npos;
  struct Point {
    std::size_t out, in;
  };
  std::vector<Point> points;
  std::string copy(text);
  std::size_t length = 0;
  auto *units = reinterpret_cast<unsigned char *>(copy.data());
  const Status status =
      removeCommentsFrom(units, copy.size(), units, &length, [&](std::size_t out, std::size_t in) {
        points.push_back({out, in});
        return true;
      });
  if (status != Status::kOk) return text.npos;  // a comment left open: the parser names it
  const std::string_view rest(copy.data(), length);
  const std::size_t at = rest.find_first_not_of(kBlanks);
  if (at == rest.npos || !declarationAt(rest, at)) return text.npos;
  // The last removal that reached back to the unit at or before it says
  // where its units came from.
  std::size_t source = at;
  for (const Point &p : points) {
    if (p.out <= at) source = p.in + (at - p.out);
  }
  return source;
}

Position positionAt(std::string_view text, std::size_t offset, bool utf8) {
  Position at;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++at.line;
      at.column = 1;
    } else if (!utf8 || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++at.column;
    }
  }
  return at;
}

FileEncoding encodingByMark(std::string_view bytes) {
  struct Mark {
    std::string_view bytes;
    Decoding decoding;
    const char *name;
  };
  // UTF-32LE before UTF-16LE: their marks begin alike.
  static constexpr std::array kMarks = {
      Mark{"\xFF\xFE\0\0"sv, Decoding::Wide, "UTF-32LE"},
      Mark{"\0\0\xFE\xFF"sv, Decoding::Wide, "UTF-32BE"},
      Mark{"\xFF\xFE"sv, Decoding::Utf16, "UTF-16LE"},
      Mark{"\xFE\xFF"sv, Decoding::Utf16, "UTF-16BE"},
      Mark{"\xEF\xBB\xBF"sv, Decoding::Utf8, "UTF-8"},
  };
  for (const Mark &mark : kMarks) {
    if (bytes.starts_with(mark.bytes)) return {mark.decoding, mark.name, mark.bytes.size()};
  }
  if (const auto wide = wideWithoutMark(bytes)) return {Decoding::Wide, *wide, 0};
  return {Decoding::Utf8, "UTF-8", 0};
}

void refuseUnsupported(std::string_view bytes, const std::string &file) {
  // "<?xm" in the EBCDIC code pages.
  if (bytes.starts_with("\x4C\x6F\xA7\x94"sv)) documentError(file + ": EBCDIC, not supported");
}

FileEncoding detectEncoding(std::string_view bytes, const std::string &file) {
  refuseUnsupported(bytes, file);
  if (FileEncoding marked = encodingByMark(bytes);
      marked.decoding != Decoding::Utf8 || marked.markSize) {
    return marked;
  }
  const auto declared = declaredEncoding(bytes);
  if (!declared || namedAmong(*declared, {"UTF-8", "UTF8"})) return {Decoding::Utf8, "UTF-8", 0};
  if (namedAmong(*declared, {"US-ASCII", "ASCII", "ANSI_X3.4-1968", "ISO646-US", "us"})) {
    return {Decoding::EightBit, *declared, 0, true};
  }
  if (namedAmong(*declared, {"ISO-8859-1", "ISO8859-1", "ISO_8859-1", "latin1", "l1", "CP819",
                             "IBM819", "ISO-IR-100", "csISOLatin1"})) {
    return {Decoding::EightBit, *declared, 0};
  }
  const std::string_view name = *declared;
  for (std::string_view wide :
       {"UTF-16"sv, "UTF16"sv, "UTF-32"sv, "UTF32"sv, "UCS-2"sv, "UCS-4"sv}) {
    if (sameName(name.substr(0, wide.size()), wide)) {
      documentError(file + ": the declaration names " + shown(*declared) +
                    ", but the file is written in 8-bit characters and has no byte-order mark");
    }
  }
  // Whether iconv knows the name is learnt when decodeStrictly opens it.
  return {Decoding::Converted, *declared, 0};
}

void checkInPlace(std::string_view text, const FileEncoding &encoding, const std::string &file) {
  const bool utf8 = encoding.decoding == Decoding::Utf8;
  const auto stop = utf8 ? firstBadUtf8(text) : encoding.ascii ? firstNonAscii(text) : std::nullopt;
  if (stop) {
    refuseBytes(file, positionAt(text, stop->offset, utf8), encoding, text.substr(stop->offset),
                *stop);
  }
}

std::string decodeStrictly(std::string bytes, const FileEncoding &encoding,
                           const std::string &file) {
  if (encoding.decoding == Decoding::Utf8 || encoding.decoding == Decoding::EightBit) {
    // Text the library reads as it is: checked in place, not copied.
    bytes.erase(0, encoding.markSize);
    checkInPlace(bytes, encoding, file);
    return bytes;
  }
  const auto converter = openToUtf8(encoding.name);
  if (!converter) {
    documentError(file + (encoding.decoding == Decoding::Converted
                              ? ": the declared encoding '" + shown(encoding.name) +
                                    "' is not one this system can convert"
                              : ": this system cannot convert " + shown(encoding.name)));
  }
  const std::string_view text = std::string_view(bytes).substr(encoding.markSize);
  std::string out;
  if (const auto stop = convert(*converter, text, out)) {
    refuseBytes(file, positionAt(out, out.size(), true), encoding, text.substr(stop->offset),
                *stop);
  }
  return out;
}

std::string decodeUtf16Leniently(std::string_view bytes, const FileEncoding &encoding) {
  const auto converter = openToUtf8(encoding.name);
  std::string out;
  if (converter) convert(*converter, bytes.substr(encoding.markSize), out, 2);
  return out;
}

Repertoire::Repertoire() = default;

Repertoire::Repertoire(const FileEncoding &encoding) : name_(encoding.name) {
  switch (encoding.decoding) {
    case Decoding::EightBit:
      kind_ = encoding.ascii ? Kind::Ascii : Kind::Latin1;
      break;
    case Decoding::Converted: {
      const iconv_t descriptor = ::iconv_open(encoding.name.c_str(), "UTF-8");
      if (descriptor == reinterpret_cast<iconv_t>(-1)) break;  // the file is refused as it is read
      kind_ = Kind::Converted;
      converter_ = std::shared_ptr<void>(descriptor, CloseIconv());
      break;
    }
    default:
      break;
  }
}

Repertoire Repertoire::ascii(std::string name) {
  Repertoire ascii;
  ascii.kind_ = Kind::Ascii;
  ascii.name_ = std::move(name);
  return ascii;
}

bool Repertoire::holds(char32_t c) const {
  switch (kind_) {
    case Kind::Every:
      return true;
    case Kind::Latin1:
      return c <= 0xFF;
    case Kind::Ascii:
      return c <= 0x7F;
    case Kind::Converted:
      break;
  }
  char utf8[4];
  std::size_t size;
  if (c < 0x80) {
    return true;  // every encoding the tool converts keeps ASCII
  } else if (c < 0x800) {
    utf8[0] = static_cast<char>(0xC0 | (c >> 6));
    size = 2;
  } else if (c < 0x10000) {
    utf8[0] = static_cast<char>(0xE0 | (c >> 12));
    size = 3;
  } else {
    utf8[0] = static_cast<char>(0xF0 | (c >> 18));
    size = 4;
  }
  for (std::size_t i = 1; i < size; ++i) {
    utf8[i] = static_cast<char>(0x80 | ((c >> (6 * (size - 1 - i))) & 0x3F));
  }
  auto *descriptor = static_cast<iconv_t>(converter_.get());
  ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  char out[16];
  char *in = utf8, *put = out;
  std::size_t inLeft = size, room = sizeof out;
  return ::iconv(descriptor, &in, &inLeft, &put, &room) != static_cast<std::size_t>(-1);
}

EightBitReading eightBitReading(std::string_view bytes) {
  const FileEncoding marked = encodingByMark(bytes);
  if (marked.decoding == Decoding::Utf16) {
    return {Repertoire({Decoding::EightBit, "ISO-8859-1"}), "ISO-8859-1"};
  }
  const std::string name = declaredEncoding(bytes.substr(marked.markSize)).value_or("");
  // Only a name of the form encoding names take is written back.
  const bool named = !name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) &&
                     name.find_first_not_of(
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                         "0123456789._-") == name.npos;
  if (name.empty()) return {Repertoire(), std::nullopt};
  if (!named) return {Repertoire::ascii("the file's declared encoding"), std::nullopt};
  if (namedAmong(name, {"UTF-8", "UTF8"})) return {Repertoire(), name};
  // New text goes in as UTF-8 bytes, which only ASCII keeps the same in it.
  return {Repertoire::ascii("an 8-bit reading of a file in " + name), name};
}

std::optional<Narrowing> findNarrowing(std::string_view utf8) {
  std::optional<Narrowing> found;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t start = at;
    const char32_t c = xml::decodeUtf8(utf8, at);
    if (c == xml::kNotUtf8 || c <= 0xFF) continue;
    if (!found) {
      found = Narrowing{c, std::string(utf8.substr(start, at - start)),
                        positionAt(utf8, start, true), 0};
    }
    ++found->count;
  }
  return found;
}

}  // namespace kx::tool
