// Why the parser refused a document, in words a user can act on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "KestXMLDrv.h"

namespace kx::tool {

class Document;

// Stops after a failed parse: std::bad_alloc when the library ran out of
// memory, else a Failure naming the file and the reason.
[[noreturn]] void parseFailed(EFI_STATUS status, const Document &document);

}  // namespace kx::tool
