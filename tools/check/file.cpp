/*
 * Finds the first well-formedness fault of one XML file and words it with its line and column.
 * checkFile loads the bytes, lets planFor pick a decoding from their beginning, gets UTF-8 text
 * from them (in place or through decode) and hands it to checkText with callbacks. A fault comes
 * back as an offset into that text, counted after any byte-order mark, and is placed by walking
 * the text or the original bytes again from the start. The views in use point into the Bytes
 * object or the decoded string, so both must outlive the check.
 */
#include "check/file.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "check/checker.hpp"
#include "host/failure.hpp"
#include "read/encoding.hpp"
#include "xmlchars/xml_chars.hpp"

namespace kx::tool::xmlcheck {

namespace {

using namespace std::literals;

const char *const kEncodingRule = "Character Encoding in Entities";

// The file's bytes: mapped when it is a regular file, else read whole.
class Bytes {
 public:
  // Falls back to read() whenever no mapping comes about: for a pipe, for an empty file (mmap
  // refuses a length of zero) or when mmap fails. A failed open or read ends in documentError.
  Bytes(const std::string &file, const std::string &name) {
    const int fd = file == "-" ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) documentError("cannot read " + name + ": " + std::strerror(errno));
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
      void *map =
          ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        map_ = static_cast<char *>(map);
        size_ = static_cast<std::size_t>(status.st_size);
        ::madvise(map, size_, MADV_SEQUENTIAL);
      }
    }
    if (!map_) {
      char block[1 << 16];
      for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got == 0) break;
        if (got < 0) {
          if (errno == EINTR) continue;
          if (fd != STDIN_FILENO) ::close(fd);
          documentError("cannot read " + name + ": " + std::strerror(errno));
        }
        read_.append(block, static_cast<std::size_t>(got));
      }
    }
    // A mapping outlives its descriptor, so the file can be closed here. Standard input was not
    // opened by this object and stays open.
    if (fd != STDIN_FILENO) ::close(fd);
  }
  ~Bytes() {
    if (map_) ::munmap(map_, size_);
  }
  Bytes(const Bytes &) = delete;
  Bytes &operator=(const Bytes &) = delete;

  std::string_view view() const { return map_ ? std::string_view(map_, size_) : read_; }

  // The pages before offset of view() are read again only to place a
  // fault: the system may drop them and read them back from the file.
  void passed(std::size_t offset) {
    constexpr std::size_t kPage = 1 << 16, kKeep = 1 << 20;
    // Drops whole 64 KiB blocks and keeps at least the last 1 MiB before offset. With released_ at
    // 0 nothing happens below offset 1114112; there until becomes 65536, so one block goes.
    // Rounding down keeps released_ a multiple of 64 KiB, as madvise needs a page-aligned start.
    if (!map_ || offset < released_ + kKeep + kPage) return;
    const std::size_t until = (offset - kKeep) / kPage * kPage;
    ::madvise(map_ + released_, until - released_, MADV_DONTNEED);
    released_ = until;
  }

 private:
  // Null means the bytes are in read_; view(), passed() and the destructor all decide by this.
  char *map_ = nullptr;
  std::size_t size_ = 0, released_ = 0;
  std::string read_;
};

// Folds ASCII letters only and ignores the locale, so "utf-8" equals "UTF-8" under every setting.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool startsWithName(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && sameName(name.substr(0, prefix.size()), prefix);
}

bool names16(std::string_view name) {
  return startsWithName(name, "UTF-16") || sameName(name, "ISO-10646-UCS-2") ||
         sameName(name, "UCS-2");
}
bool names32(std::string_view name) {
  return startsWithName(name, "UTF-32") || sameName(name, "ISO-10646-UCS-4") ||
         sameName(name, "UCS-4");
}

// The encoding an XML declaration at the start of 8-bit-compatible bytes
// names; empty when there is none. The checker reads the declaration itself
// afterwards: this only chooses how to decode.
std::string declaredName(std::string_view bytes) {
  // The white space after "<?xml" is required, so that a processing instruction such as
  // "<?xml-stylesheet" is not taken for the declaration.
  if (!bytes.starts_with("<?xml") || bytes.size() < 6 || !xml::isSpace(bytes[5])) return {};
  const std::string_view head = bytes.substr(0, bytes.find("?>"));
  // In <?xml version="1.0" encoding='latin1'?> key is 20, the '=' stands at 28 and the quotes at
  // 29 and 36, which gives latin1. An occurrence without '=' and a quoted value after it is passed
  // over, and the search goes on one byte later.
  for (std::size_t key = 0; (key = head.find("encoding", key)) != head.npos; ++key) {
    std::size_t i = key + 8;
    while (i < head.size() && xml::isSpace(head[i])) ++i;
    if (i >= head.size() || head[i] != '=') continue;
    for (++i; i < head.size() && xml::isSpace(head[i]);) ++i;
    if (i >= head.size() || (head[i] != '"' && head[i] != '\'')) continue;
    const std::size_t close = head.find(head[i], i + 1);
    if (close != head.npos) return std::string(head.substr(i + 1, close - i - 1));
  }
  return {};
}

struct CloseIconv {
  void operator()(void *descriptor) const { ::iconv_close(static_cast<iconv_t>(descriptor)); }
};
using Converter = std::unique_ptr<void, CloseIconv>;

Converter openConverter(const char *to, const std::string &from) {
  const iconv_t descriptor = ::iconv_open(to, from.c_str());
  // iconv_open reports failure as -1, not null. Turning it into null lets callers test the
  // Converter as a bool and keeps iconv_close away from a descriptor that was never opened.
  return Converter(descriptor == reinterpret_cast<iconv_t>(-1) ? nullptr : descriptor);
}

// Line and column of the character that begins at offset of UTF-8 text
// whose characters are the file's one for one.
Position locate(std::string_view utf8, std::size_t offset) {
  Position at;
  bool afterCr = false;
  // CR LF counts as one line end: in "a\r\nb" with offset 3, CR starts the new line, LF is
  // skipped, and b is at column 1. UTF-8 continuation bytes (10xxxxxx) add no column.
  for (std::size_t i = 0; i < offset && i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\n' && afterCr) {
      afterCr = false;
      continue;
    }
    afterCr = c == '\r';
    if (c == '\n' || c == '\r') {
      ++at.line;
      at.column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++at.column;
    }
  }
  return at;
}

// The same for text iconv converted from bytes: the file's characters are
// converted again one at a time, so that one that gives several (or none)
// still counts as what it is in the file.
Position locateConverted(std::string_view bytes, const std::string &encoding, std::size_t offset) {
  Position at;
  const Converter converter = openConverter("UTF-32LE", encoding);
  if (!converter) return at;
  auto *descriptor = static_cast<iconv_t>(converter.get());
  char *in = const_cast<char *>(bytes.data());
  std::size_t left = bytes.size(), decoded = 0;
  bool afterCr = false;
  while (left > 0 && decoded <= offset) {
    unsigned char out[16];
    // Room for one UTF-32 unit makes iconv stop after a single character.
    std::size_t room = 4;
    char *put = reinterpret_cast<char *>(out);
    char *before = in;
    std::size_t result = ::iconv(descriptor, &in, &left, &put, &room);
    // E2BIG is also how a normal step ends, once one character is out and more input waits. Only
    // when the input has not moved was the room too small for the character itself.
    if (result == static_cast<std::size_t>(-1) && errno == E2BIG && in == before) {
      room = sizeof out;  // one character that gives several
      result = ::iconv(descriptor, &in, &left, &put, &room);
    }
    // Invalid or cut-off input makes no progress; without this the loop would never end.
    if (in == before) break;
    const std::size_t produced = static_cast<std::size_t>(put - reinterpret_cast<char *>(out));
    if (produced == 0) continue;  // a shift sequence: no character
    std::string utf8;
    // The offset counts bytes of decoded UTF-8, so each character is encoded again to learn how
    // many of those bytes it took.
    for (std::size_t k = 0; k + 4 <= produced; k += 4) {
      xml::encodeUtf8(static_cast<char32_t>(out[k] | out[k + 1] << 8 | out[k + 2] << 16 |
                                            static_cast<char32_t>(out[k + 3]) << 24),
                      utf8);
    }
    // The offset lies within this character, so the position reached before it is the answer.
    if (decoded + utf8.size() > offset) break;
    decoded += utf8.size();
    const char32_t first = out[0];
    if (first == '\n' && afterCr) {
      afterCr = false;
      continue;
    }
    afterCr = first == '\r';
    if (first == '\n' || first == '\r') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  }
  return at;
}

std::string hexBytes(std::string_view bytes) {
  std::string text;
  // Four bytes at most, each with a space before it: C3 28 gives " C3 28", ready to follow a
  // colon.
  for (unsigned char c : bytes.substr(0, 4)) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", c);
    text += hex;
  }
  return text;
}

// How the file's characters are had.
enum class Reading { InPlace, Ascii, Latin1, Iconv };

struct Plan {
  Reading reading = Reading::InPlace;
  std::string encoding = "UTF-8";  // as iconv knows it, for Iconv
  std::size_t markSize = 0;
  // Why the declaration's encoding cannot be the file's, given its name.
  std::function<std::optional<std::string>(std::string_view)> agrees;
};

// A byte-order mark or the zeros of a wide encoding decide first; the declaration is read only
// when neither is found. A declared name that conflicts does not stop the planning: agrees returns
// the message once it is asked about the name, and nullopt when the name fits.
Plan planFor(std::string_view bytes) {
  Plan plan;
  const FileEncoding marked = encodingByMark(bytes);
  plan.markSize = marked.markSize;
  if (marked.decoding == Decoding::Utf16 || marked.decoding == Decoding::Wide) {
    plan.reading = Reading::Iconv;
    plan.encoding = marked.name;
    const bool wide32 = marked.name.starts_with("UTF-32");
    const std::string how =
        marked.name +
        (marked.markSize ? " (by its byte-order mark)" : " (by the zeros around its first '<')");
    plan.agrees = [wide32, how](std::string_view name) -> std::optional<std::string> {
      if (wide32 ? names32(name) : names16(name)) return std::nullopt;
      return "the declaration names " + std::string(name) + ", but the file is in " + how;
    };
    return plan;
  }
  if (marked.markSize) {  // UTF-8 behind its mark
    plan.agrees = [](std::string_view name) -> std::optional<std::string> {
      if (sameName(name, "UTF-8")) return std::nullopt;
      return "the declaration names " + std::string(name) +
             ", but the file begins with the byte-order mark of UTF-8";
    };
    return plan;
  }
  const std::string declared = declaredName(bytes);
  std::optional<std::string> refusal;
  if (declared.empty() || sameName(declared, "UTF-8")) {
  } else if (sameName(declared, "US-ASCII") || sameName(declared, "ASCII")) {
    plan.reading = Reading::Ascii;
  } else if (sameName(declared, "ISO-8859-1") || sameName(declared, "latin1")) {
    plan.reading = Reading::Latin1;
  } else if (names16(declared) || names32(declared)) {
    // The reading stays InPlace here; the refusal is kept for agrees to return.
    refusal = "the declaration names " + declared +
              ", but the file is written in 8-bit units and has no byte-order mark";
  } else if (!openConverter("UTF-8", declared)) {
    refusal = "the encoding '" + declared + "' is not one this system can decode";
  } else {
    plan.reading = Reading::Iconv;
    plan.encoding = declared;
  }
  // Captured by value, because the function outlives these locals inside the returned plan.
  plan.agrees = [declared, refusal](std::string_view name) -> std::optional<std::string> {
    if (refusal) return refusal;
    if (sameName(name, declared)) return std::nullopt;
    return "the encoding '" + std::string(name) + "' cannot be told from the file's first bytes";
  };
  return plan;
}

// The characters of bytes in UTF-8, as far as they are characters of the
// encoding; stop is where they end when they end early.
std::string decode(std::string_view bytes, const Plan &plan, std::optional<std::size_t> &stop) {
  std::string out;
  if (plan.reading == Reading::Latin1) {
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char c : bytes) xml::encodeUtf8(c, out);
    return out;
  }
  const Converter converter = openConverter("UTF-8", plan.encoding);
  if (!converter) {
    stop = 0;
    return out;
  }
  auto *descriptor = static_cast<iconv_t>(converter.get());
  char *in = const_cast<char *>(bytes.data());
  std::size_t left = bytes.size(), used = 0;
  // A first guess at the size; E2BIG below doubles it, and the conversion resumes where it
  // stopped, since in, left and used keep their places.
  out.resize(bytes.size() + bytes.size() / 2 + 16);
  for (;;) {
    char *put = out.data() + used;
    std::size_t room = out.size() - used;
    const std::size_t result = ::iconv(descriptor, &in, &left, &put, &room);
    used = out.size() - room;
    // The second call, without input, writes out what a stateful encoding still holds. If that
    // finds too little room, the loop grows the buffer and comes back to it.
    if (result != static_cast<std::size_t>(-1) &&
        ::iconv(descriptor, nullptr, nullptr, &put, &room) != static_cast<std::size_t>(-1)) {
      out.resize(out.size() - room);
      return out;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    out.resize(used);
    // iconv leaves the input at the sequence it could not convert, so the bytes consumed give that
    // sequence's offset.
    stop = bytes.size() - left;
    return out;
  }
}

std::string placed(const std::string &name, Position at, const Violation &violation) {
  return name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
         violation.message + " (" + violation.rule + ")";
}

}  // namespace

std::optional<std::string> checkFile(const std::string &file, const std::string &name,
                                     Shape *shape) {
  Bytes bytes(file, name);
  const std::string_view all = bytes.view();
  const Plan plan = planFor(all);
  const std::string_view raw = all.substr(plan.markSize);
  TextOptions options;
  options.encodingAgrees = plan.agrees;
  options.shape = shape;
  std::string decoded;
  std::string_view text = raw;
  std::optional<std::size_t> stop;
  if (plan.reading == Reading::Ascii) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (static_cast<unsigned char>(raw[i]) >= 0x80) {
        stop = i;
        // The text ends before the first byte above 0x7F; what precedes it is valid UTF-8 as it
        // stands and needs no copy.
        text = raw.substr(0, i);
        break;
      }
    }
  } else if (plan.reading != Reading::InPlace) {
    decoded = decode(raw, plan, stop);
    text = decoded;
  } else {
    // Set only for text read in place, where an offset in the text is one in the file once the
    // mark's size is added. Offsets in decoded text do not match the mapping.
    options.passed = [&bytes, &plan](std::size_t offset) { bytes.passed(offset + plan.markSize); };
  }
  if (stop) {
    const std::string_view rest = raw.substr(*stop);
    // The fault sits just past the last good character. Fewer than four bytes left over from iconv
    // are taken as a character cut off by the end: UTF-16 data of 101 bytes stops at 100 with one
    // byte over.
    options.cut = Violation{text.size(),
                            rest.size() < 4 && plan.reading == Reading::Iconv
                                ? "the file ends inside a character of " + plan.encoding
                                : "bytes not valid in " + plan.encoding + ":" + hexBytes(rest),
                            kEncodingRule};
  }
  const auto violation = checkText(text, options);
  if (!violation) return std::nullopt;
  // UTF-16 and UTF-32 give one character for each of theirs; other iconv
  // encodings are counted again in their own characters.
  const bool oneForOne = plan.reading != Reading::Iconv || plan.encoding.starts_with("UTF-16") ||
                         plan.encoding.starts_with("UTF-32");
  const Position at = oneForOne ? locate(text, violation->offset)
                                : locateConverted(raw, plan.encoding, violation->offset);
  return placed(name, at, *violation);
}

}  // namespace kx::tool::xmlcheck
