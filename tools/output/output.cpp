/*
 * Sends results to standard output or to a file, which is either a temporary one that commit puts
 * in place or a target written directly. The constructor settles the target and refuses early;
 * bytes, Capture and commit call open when they need the descriptor, and the text methods all end
 * in bytes. commit has to come last, since it resets fd_ and a later write would open the target
 * anew.
 */
#include "output/output.hpp"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "host/failure.hpp"
#include "output/file_identity.hpp"
#include "output/output_target.hpp"
#include "output/wide_bytes.hpp"
#include "output/write_through.hpp"

namespace kx::tool {

namespace {

[[noreturn]] void writeError(const std::optional<std::string> &path) {
  documentError("cannot write " + (path ? *path : std::string("standard output")) + ": " +
                std::strerror(errno));
}

}  // namespace

Output::Output(const std::optional<std::string> &path, OutputRules rules)
    : path_(path), rules_(rules) {
  // With "-" turned into no path, the other methods need only test path_.
  if (path_ == "-") path_.reset();
  if (!path_) return;
  if (rules_.inPlace) {
    struct stat status;
    if (::stat(path_->c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      documentError("cannot write " + *path_ + " in place: it is " + kindOfFile(status.st_mode) +
                    "; -i edits only a regular file (or a symlink to one)");
    }
  }
  target_ = resolveOutputTarget(*path_);
  // A rename needs write permission on the folder, not on the file, so without this test a
  // read-only file would be replaced unnoticed.
  if (target_.existing && target_.kind == OutputTarget::Kind::Replace && !rules_.force &&
      readOnlyForUser(*target_.existing)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o",
                  static_cast<unsigned>(target_.existing->st_mode & 07777));
    documentError("cannot write " + *path_ + ": it is read-only (mode " + mode +
                  "); --force replaces it all the same");
  }
}

void Output::open() {
  if (!path_ || fd_ >= 0) return;
  if (target_.kind == OutputTarget::Kind::Replace) {
    temporary_ = std::make_unique<TemporaryFile>(target_.path);
    fd_ = temporary_->fd();
    return;
  }
  // Neither creates nor truncates: the target has to exist already.
  fd_ = ::open(target_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) writeError(path_);
}

Output::~Output() {
  // A temporary file's descriptor belongs to temporary_, so only a directly opened one is closed
  // here.
  if (!temporary_ && fd_ >= 0) ::close(fd_);
}

void Output::bytes(std::string_view bytes) {
  wroteAny_ = wroteAny_ || !bytes.empty();
  if (!path_) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) writeError(path_);
    return;
  }
  open();
  while (!bytes.empty()) {
    // write may take only part: if 4 of 10 bytes go out, the loop goes on with the other 6.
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
  // Text buffered earlier must leave before the descriptor changes, or it would land in the file.
  std::fflush(stdout);
  if (!output.path_) return;
  output.open();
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
    // The clean-up calls may change errno, which writeError needs for its message.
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
  // Opens even when nothing was written, so an empty result still gives an empty file.
  open();
  const int fd = fd_;
  fd_ = -1;
  if (!temporary_) {
    if (::close(fd) != 0) writeError(path_);
    return;
  }
  // What the target is now, not when the tool began: it may have changed meanwhile.
  struct stat existing;
  if (::stat(target_.path.c_str(), &existing) != 0) {
    if (errno != ENOENT) writeError(path_);
    // A new file: what the umask allows.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644.
    if (::fchmod(fd, 0666 & ~mask) != 0) writeError(path_);
    return temporary_->replaceTarget();
  }
  // A rename would give new content to one name only and leave the other links on the old inode.
  if (existing.st_nlink > 1) return writeThrough(fd, target_.path, rules_.force);
  // Done before the rename, so the target does not appear under its name with the wrong owner or
  // mode.
  keepIdentity(fd, target_.path, existing, *path_);
  temporary_->replaceTarget();
}

void Output::show(const char *text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    writeError(std::nullopt);
  }
}

}  // namespace kx::tool
