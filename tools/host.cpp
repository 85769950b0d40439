/*
 * Brings the XML library into the process and hands out its two protocol records. The constructor
 * settles on a path, loads the file and runs both init entries; version1() and version2() search
 * the database on their first call and keep the pointer for later ones. An init entry that fails
 * does not stop construction: its status is stored and shows up only in the message for a record
 * that cannot be found. Every failure found here leaves through documentError.
 */
#include "host.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "status.hpp"
#include "uefilinux.h"

namespace kx::tool {

namespace {

namespace fs = std::filesystem;

constexpr const char *kLibraryName = "libKestXMLDrv.so";

// Installed: <prefix>/bin/kestxml beside <prefix>/<libdir>. In the build
// tree the tool sits one folder below the library.
std::string installedLibrary() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) documentError("cannot find the tool's own location: " + error.message());
  const fs::path folder = self.parent_path();
  for (const char *relative : {KESTXML_LIBDIR_FROM_BINDIR, KESTXML_BUILD_LIBDIR_FROM_TOOL}) {
    // With a bin folder of /usr/bin and a relative part of ../lib, normalizing gives
    // /usr/lib/libKestXMLDrv.so. The work is purely textual, so symbolic links in the path are not
    // followed.
    const fs::path candidate = (folder / relative / kLibraryName).lexically_normal();
    // The error_code overload does not throw, so a candidate that cannot be examined counts as
    // absent and the next one is tried.
    if (fs::exists(candidate, error)) return candidate.string();
  }
  documentError(std::string("cannot find ") + kLibraryName + " beside " + self.string() +
                " (give one with --library PATH)");
}

using InitEntry = EFI_STATUS (*)();

EFI_STATUS callInit(void *library, const std::string &path, const char *name) {
  auto entry = reinterpret_cast<InitEntry>(dlsym(library, name));
  if (!entry) documentError(path + " has no init entry " + name);
  // The status is passed back unjudged, because a failed init matters only to a command that needs
  // that entry's record.
  return entry();
}

const void *locate(const EFI_GUID &guid, EFI_STATUS initStatus, const char *which) {
  void *record = nullptr;
  // Both tests are needed: the lookup has to report success and also deliver a pointer, since
  // callers dereference the result at once.
  if (locateProtocolInDB(&guid, &record) != 0 || !record) {
    std::string message = std::string("the ") + which +
                          " record is not in the protocol database";
    if (initStatus != EFI_SUCCESS) {
      message += " (its init entry returned " + statusName(initStatus) + ")";
    }
    documentError(message);
  }
  return record;
}

}  // namespace

Host::Host(const std::optional<std::string> &explicitPath)
    : path_(explicitPath ? *explicitPath : installedLibrary()) {
  // A name without a slash would make dlopen search the system's folders;
  // the user meant a file.
  std::string file = path_.find('/') == std::string::npos ? "./" + path_ : path_;
  // The library stays loaded until the process ends: the database holds
  // pointers into it.
  void *library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) documentError(std::string("cannot load the library: ") + dlerror());
  init1_ = callInit(library, path_, "kestXmlLinuxInit");
  init2_ = callInit(library, path_, "kestXml2LinuxInit");
}

const KEST_EFI_XML_PROTOCOL &Host::version1() const {
  if (!record1_) {
    const EFI_GUID guid = KEST_EFI_XML_PROTOCOL_GUID;
    record1_ = static_cast<const KEST_EFI_XML_PROTOCOL *>(locate(guid, init1_, "version-1"));
    if (record1_->Revision != 1) documentError("the version-1 record has an unknown revision");
  }
  return *record1_;
}

const KEST_EFI_XML_PROTOCOL2 &Host::version2() const {
  if (!record2_) {
    const EFI_GUID guid = KEST_EFI_XML_PROTOCOL2_GUID;
    record2_ = static_cast<const KEST_EFI_XML_PROTOCOL2 *>(locate(guid, init2_, "version-2"));
    if (record2_->Revision != 2) documentError("the version-2 record has an unknown revision");
  }
  return *record2_;
}

}  // namespace kx::tool
