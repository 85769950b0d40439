// The one translation of internal outcomes into the interface's statuses.
#pragma once

#include "KestXMLDrv.h"
#include "base/status.hpp"

namespace kx {

inline EFI_STATUS toEfiStatus(Status status) noexcept {
  switch (status) {
    case Status::kOk: return EFI_SUCCESS;
    case Status::kNoMemory: return EFI_OUT_OF_RESOURCES;
    case Status::kInvalid: return EFI_INVALID_PARAMETER;
    case Status::kNotFound: return EFI_NOT_FOUND;
    case Status::kUnsupported: return EFI_UNSUPPORTED;
  }
  return EFI_INVALID_PARAMETER;
}

}  // namespace kx
