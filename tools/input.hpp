// The document the user named, read whole and held in the form the library
// is handed: its bytes for the 8-bit tags, wchar_t text for the wide tag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "KestXMLDrv.h"

namespace kx::tool {

class Document {
 public:
  // file "-" reads standard input. Throws a Failure when it cannot be read.
  Document(const std::string &file, std::uint32_t encoding);

  // Valid while the Document lives.
  XML_STRING string() const;
  const char *text() const { return bytes_.c_str(); }
  std::string_view bytes() const { return {bytes_.data(), size_}; }
  const std::string &name() const { return name_; }

 private:
  std::string name_;
  std::uint32_t encoding_;
  std::string bytes_;  // followed by enough zero bytes to end any unit width
  std::size_t size_ = 0;
  std::wstring wide_;
};

}  // namespace kx::tool
