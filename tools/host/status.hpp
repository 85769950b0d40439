// The names of the statuses the library returns.
#pragma once

#include <string>

#include "KestXMLDrv.h"

namespace kx::tool {

// "EFI_NOT_FOUND", or the value in hex for a status the library never returns.
std::string statusName(EFI_STATUS status);

}  // namespace kx::tool
