#include "output/output.hpp"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "host/failure.hpp"
#include "output/output_target.hpp"
#include "output/wide_bytes.hpp"

namespace kx::tool {

namespace {

[[noreturn]] void writeError(const std::optional<std::string> &path) {
  documentError("cannot write " + (path ? *path : std::string("standard output")) + ": " +
                std::strerror(errno));
}

}  // namespace

Output::Output(const std::optional<std::string> &path) : path_(path) {
  if (path_ == "-") path_.reset();
  if (!path_) return;
  const OutputTarget target = resolveOutputTarget(*path_);
  if (target.kind == OutputTarget::Kind::Replace) {
    temporary_ = std::make_unique<TemporaryFile>(target.path);
    fd_ = temporary_->fd();
    return;
  }
  fd_ = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) writeError(path_);
}

Output::~Output() {
  if (!temporary_ && fd_ >= 0) ::close(fd_);
}

void Output::bytes(std::string_view bytes) {
  wroteAny_ = wroteAny_ || !bytes.empty();
  if (!path_) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) writeError(path_);
    return;
  }
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      writeError(path_);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void Output::wide(std::wstring_view text) {
  if (!path_) return bytes(utf8FromWide(text));
  // The file holds what the declaration says: UTF-32, marked once at its start.
  if (!wroteAny_) bytes(utf32leFromWide(L"\uFEFF"));
  bytes(utf32leFromWide(text));
}

void Output::text(std::uint32_t tag, const void *data) {
  if (!data) return;  // a string without data is empty text
  if (tag == XML_ENC_WCHAR) return wide(static_cast<const wchar_t *>(data));
  bytes(static_cast<const char *>(data));
}

void Output::lineEnd(std::uint32_t tag) {
  if (tag == XML_ENC_WCHAR) return wide(L"\n");
  bytes("\n");
}

void Output::itemEnd(std::uint32_t tag, bool nul) {
  if (!nul) return lineEnd(tag);
  if (tag == XML_ENC_WCHAR) return wide(std::wstring_view(L"", 1));
  bytes(std::string_view("", 1));
}

Output::Capture::Capture(Output &output) : output_(output) {
  std::fflush(stdout);
  if (!output.path_) return;
  saved_ = ::dup(STDOUT_FILENO);
  if (saved_ < 0 || ::dup2(output.fd_, STDOUT_FILENO) < 0) writeError(output.path_);
}

Output::Capture::~Capture() {
  std::fflush(stdout);
  if (saved_ >= 0) {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
}

void Output::Capture::finish() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    // What could not be written must not reach the real standard output.
    __fpurge(stdout);
    std::clearerr(stdout);
    errno = error;
    writeError(output_.path_);
  }
}

void Output::commit() {
  if (!path_) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) writeError(path_);
    return;
  }
  const int fd = fd_;
  fd_ = -1;
  if (temporary_) return temporary_->replaceTarget();
  if (::close(fd) != 0) writeError(path_);
}

void Output::show(const char *text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    writeError(std::nullopt);
  }
}

}  // namespace kx::tool
