/*
 * Turns a status into text for messages, by name for the listed values and as a hexadecimal number
 * otherwise.
 */
#include "host/status.hpp"

#include <cstdio>

namespace kx::tool {

std::string statusName(EFI_STATUS status) {
  switch (status) {
    case EFI_SUCCESS:
      return "EFI_SUCCESS";
    case EFI_INVALID_PARAMETER:
      return "EFI_INVALID_PARAMETER";
    case EFI_UNSUPPORTED:
      return "EFI_UNSUPPORTED";
    case EFI_OUT_OF_RESOURCES:
      return "EFI_OUT_OF_RESOURCES";
    case EFI_NOT_FOUND:
      return "EFI_NOT_FOUND";
    case EFI_ABORTED:
      return "EFI_ABORTED";
  }
  // The longest result is "0x", 16 digits and the final zero, 19 bytes in all.
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(status));
  return hex;
}

}  // namespace kx::tool
