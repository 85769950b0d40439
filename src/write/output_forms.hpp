// Choosing the output form from a runtime tag, once per call, so that every
// loop below runs on one fixed unit type and encoding.
#pragma once

#include <stdint.h>

#include "write/output_text.hpp"

namespace kx {

// Calls f(Form{}) for tag 1, 2 or 4; the caller has checked the tag.
template <class F>
decltype(auto) withOutputForm(uint32_t tag, F &&f) noexcept {
  switch (tag) {
    case XML_ENC_UTF8:
      return f(Utf8Form{});
    case XML_ENC_WCHAR:
      return f(WideForm{});
    default:
      return f(Char8Form{});
  }
}

}  // namespace kx
