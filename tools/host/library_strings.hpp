// Strings made by the library's own builders (xmlstringfromUtf8 and
// xmlstringfromchar8, released with xmlstringfree), so that the tool turns a
// text into a string of any tag, wchar_t text included, exactly as the
// library itself does: one text gives one wide text everywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "KestXMLDrv.h"

namespace kx::tool {

class LibraryStrings {
 public:
  using Builder = XML_STRING *(*)(std::uint32_t, const char *, std::uint64_t);
  using Release = void (*)(XML_STRING *);

  LibraryStrings(Builder fromUtf8, Builder fromChar8, Release release)
      : fromUtf8_(fromUtf8), fromChar8_(fromChar8), release_(release) {}

  struct Free {
    Release release;
    void operator()(XML_STRING *string) const { release(string); }
  };
  using String = std::unique_ptr<XML_STRING, Free>;

  // The text (UTF-8, or 8-bit text when utf8 is false) as a string of the
  // tag. Throws std::bad_alloc when the library cannot make it.
  String make(std::uint32_t tag, const std::string &text, bool utf8) const;

  // A word from the command line (UTF-8) as a string of a tree's tag: an
  // 8-bit tree takes its bytes as they are, as the tool reads 8-bit text.
  String word(std::uint32_t tag, std::string_view utf8) const {
    return make(tag, std::string(utf8), tag != XML_ENC_CHAR8);
  }

  // The wchar_t text the library makes of the text.
  std::wstring wide(const std::string &text, bool utf8) const;

  void release(XML_STRING *string) const { release_(string); }

 private:
  Builder fromUtf8_;
  Builder fromChar8_;
  Release release_;
};

}  // namespace kx::tool
