// The one translation of internal outcomes into the interface's statuses.
#pragma once

#include "KestXMLDrv.h"
#include "base/status.hpp"

namespace kx {

inline EFI_STATUS toEfiStatus(Status status) noexcept {
  switch (status) {
    case Status::kOk:
      return EFI_SUCCESS;
    case Status::kNoMemory:
      return EFI_OUT_OF_RESOURCES;
    case Status::kInvalid:
      return EFI_INVALID_PARAMETER;
    case Status::kNotFound:
      return EFI_NOT_FOUND;
    case Status::kUnsupported:
      return EFI_UNSUPPORTED;
  }
  return EFI_INVALID_PARAMETER;
}

// A search's answer: the record found is stored in *out, else not found.
template <class Record>
EFI_STATUS handOut(Record *found, Record **out) noexcept {
  if (!found) return EFI_NOT_FOUND;
  *out = found;
  return EFI_SUCCESS;
}

}  // namespace kx
