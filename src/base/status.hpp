// What an internal step reports. Every layer below the C interface speaks
// this one type; the interface turns it into EFI_STATUS in one place
// (abi/efi_status.hpp), so the meaning of a failure is decided once.
#pragma once

namespace kx {

enum class Status {
  kOk,
  kNoMemory,     // an allocation failed; nothing was handed out
  kInvalid,      // the input cannot be read or written as asked
  kNotFound,     // what was looked for is not there
  kUnsupported,  // an encoding this call does not serve
};

}  // namespace kx
