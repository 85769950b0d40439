// Why the parser refused a document, in words a user can act on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "KestXMLDrv.h"

namespace kx::tool {

// The parser answers EFI_INVALID_PARAMETER for every document it refuses;
// the text itself tells which rule it broke.
std::string explainRefusal(EFI_STATUS status, std::string_view bytes, std::uint32_t encoding);

}  // namespace kx::tool
