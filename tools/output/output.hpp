// Where the result goes: standard output, or a file that is replaced whole.
// A file is written to a temporary file in its own folder and renamed over
// the target only when everything was written, so a failure never leaves a
// half-written file behind (and an existing file keeps its old content).
// A symlink's target is replaced, not the link; a device, FIFO or socket is
// written directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "KestXMLDrv.h"
#include "output/temporary_file.hpp"

namespace kx::tool {

class Output {
 public:
  explicit Output(const std::optional<std::string> &path);  // none or "-": standard output
  ~Output();  // removes the temporary file unless committed
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  // Text of the tag: 8-bit text as its bytes; wchar_t text as UTF-8 on
  // standard output, as UTF-32LE behind a byte-order mark in a file.
  void text(std::uint32_t tag, const void *data);
  void lineEnd(std::uint32_t tag);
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

  // Writes --help or --version text to standard output; fails if it could
  // not be written.
  static void show(const char *text);

 private:
  void wide(std::wstring_view text);

  std::optional<std::string> path_;
  std::unique_ptr<TemporaryFile> temporary_;
  int fd_ = -1;  // the temporary file, or the device written directly
  bool wroteAny_ = false;
};

}  // namespace kx::tool
