// Where the result goes: standard output, or a file that is replaced whole.
// A file is written to a temporary file in its own folder and renamed over
// the target only when everything was written, so a failure never leaves a
// half-written file behind (and an existing file keeps its old content);
// the new file keeps the old one's owner, mode and extended attributes, and
// a file with several links is written through its inode instead.
// A symlink's target is replaced, not the link; a device, FIFO or socket is
// written directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "KestXMLDrv.h"
#include "output/output_target.hpp"
#include "output/temporary_file.hpp"

namespace kx::tool {

// How a file is written: -i's own file, and whether a read-only one may be replaced.
struct OutputRules {
  bool inPlace = false;
  bool force = false;
};

class Output {
 public:
  // none or "-": standard output. Refuses at once, before anything is read
  // or opened for writing, what cannot be written: for -i anything but a
  // regular file (or a symlink to one), and a read-only file unless forced.
  explicit Output(const std::optional<std::string> &path, OutputRules rules = {});
  ~Output();  // removes the temporary file unless committed
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  // Text of the tag: 8-bit text as its bytes; wchar_t text as UTF-8 on
  // standard output, as UTF-32LE behind a byte-order mark in a file.
  void text(std::uint32_t tag, const void *data);
  void lineEnd(std::uint32_t tag);
  // A line end, or a NUL character where items may hold line ends.
  void itemEnd(std::uint32_t tag, bool nul);
  // Bytes as they are.
  void bytes(std::string_view bytes);

  // Redirects the process's standard output into this output while alive,
  // for the library's printers, which write there themselves.
  class Capture {
   public:
    explicit Capture(Output &output);
    ~Capture();  // restores standard output
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;
    // Restores standard output; fails if what was printed could not be written.
    void finish();

   private:
    Output &output_;
    int saved_ = -1;
  };

  // Flushes, and for a file renames the temporary file over the target.
  void commit();
  // Whether what is written goes to a temporary file that only commit puts
  // in place (and that is removed without it).
  bool staged() const { return path_ && target_.kind == OutputTarget::Kind::Replace; }

  // Writes --help or --version text to standard output; fails if it could
  // not be written.
  static void show(const char *text);

 private:
  void wide(std::wstring_view text);
  // The file is opened (or made) only when the first byte goes to it, once
  // the input has been read.
  void open();

  std::optional<std::string> path_;
  OutputRules rules_;
  OutputTarget target_{};
  std::unique_ptr<TemporaryFile> temporary_;
  int fd_ = -1;  // the temporary file, or the device written directly
  bool wroteAny_ = false;
};

}  // namespace kx::tool
