// The host's part: load libKestXMLDrv.so, call its init entries, and find
// the two records in the protocol database by GUID. Everything after that
// goes through the records.
#pragma once

#include <optional>
#include <string>

#include "KestXMLDrv.h"
#include "host/failure.hpp"
#include "host/library_strings.hpp"

namespace kx::tool {

class Host {
 public:
  // explicitPath is --library; otherwise the library installed beside the tool.
  explicit Host(const std::optional<std::string> &explicitPath);
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

  const KEST_EFI_XML_PROTOCOL &version1() const;
  const KEST_EFI_XML_PROTOCOL2 &version2() const;
  const std::string &path() const { return path_; }
  // Whether the library is one --library named, rather than the one installed beside the tool.
  bool chosen() const { return chosen_; }
  // An exported function of the library that no record holds (the string
  // builders, freeAttributes2); a Failure names it when it is missing.
  void *exported(const char *name) const;
  // The library's string builders, looked up on first use.
  const LibraryStrings &strings() const;

 private:
  std::string path_;
  bool chosen_;
  void *library_ = nullptr;
  EFI_STATUS init1_ = EFI_SUCCESS, init2_ = EFI_SUCCESS;
  // Looked up on first use, so a command needs only the record it works with.
  mutable const KEST_EFI_XML_PROTOCOL *record1_ = nullptr;
  mutable const KEST_EFI_XML_PROTOCOL2 *record2_ = nullptr;
  mutable std::optional<LibraryStrings> strings_;
};

// The operation in a record slot, or a Failure naming it when the slot is
// empty: a library that lacks an operation must never be called through it.
template <class Operation>
Operation need(Operation slot, const char *record, const char *name) {
  if (!slot) {
    documentError(std::string("this library's ") + record + " record has no " + name +
                  " operation (its slot is empty)");
  }
  return slot;
}

#define KX_NEED1(host, slot) ::kx::tool::need((host).version1().slot, "version-1", #slot)
#define KX_NEED2(host, slot) ::kx::tool::need((host).version2().slot, "version-2", #slot)

}  // namespace kx::tool
