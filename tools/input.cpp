/*
 * Reads a whole file or standard input into memory and presents it as an XML_STRING. The
 * constructor does all the work: it reads the bytes, records their count, adds the terminator and,
 * for the wide tag, converts them. string() then only points into the buffer that matches the
 * encoding.
 */
#include "input.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "failure.hpp"
#include "unicode.hpp"

namespace kx::tool {

namespace {

std::string readAll(int fd, const std::string &name) {
  std::string bytes;
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got == 0) return bytes;
    if (got < 0) {
      // A signal that interrupts the read before any data arrives is no failure, so the read is
      // tried again.
      if (errno == EINTR) continue;
      documentError("cannot read " + name + ": " + std::strerror(errno));
    }
    bytes.append(block, static_cast<std::size_t>(got));
  }
}

}  // namespace

Document::Document(const std::string &file, std::uint32_t encoding)
    : name_(file == "-" ? "standard input" : file), encoding_(encoding) {
  if (file == "-") {
    bytes_ = readAll(STDIN_FILENO, name_);
  } else {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) documentError("cannot read " + name_ + ": " + std::strerror(errno));
    // The descriptor has no owning object, so it must be closed by hand on the way out of a failed
    // read too.
    try {
      bytes_ = readAll(fd, name_);
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
  }
  // Taken before the zeros are added: with a 4-byte wchar_t, a 10-byte file gives size_ 10 and a
  // 14-byte buffer, and bytes() still shows 10.
  size_ = bytes_.size();
  // The library reads up to a zero unit: one byte for 8-bit text, two for a
  // UTF-16 document behind its byte-order mark.
  bytes_.append(sizeof(wchar_t), '\0');
  if (encoding_ == XML_ENC_WCHAR) wide_ = wideFromDocumentBytes(bytes());
}

XML_STRING Document::string() const {
  void *data = encoding_ == XML_ENC_WCHAR ? static_cast<void *>(const_cast<wchar_t *>(wide_.c_str()))
                                          : static_cast<void *>(const_cast<char *>(bytes_.c_str()));
  return XML_STRING{encoding_, data};
}

}  // namespace kx::tool
