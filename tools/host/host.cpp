/*
 * Owns the handle of the loaded XML library and resolves what the tool needs from it on demand.
 * The constructor must succeed before anything else works, since it sets library_ and runs both
 * init entries. After that there are two routes: version1() and version2() go through located() to
 * the protocol database, while strings() goes through exported() to plain symbols. Results are
 * cached in mutable members, which is why these const methods can fill them.
 */
#include "host/host.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "host/status.hpp"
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
    // If the tool is in /opt/x/bin and the relative part is ../lib64, the candidate becomes
    // /opt/x/lib64/libKestXMLDrv.so. The installed layout is tried before the build tree, so it
    // wins when both exist.
    const fs::path candidate = (folder / relative / kLibraryName).lexically_normal();
    if (fs::exists(candidate, error)) return candidate.string();
  }
  documentError(std::string("cannot find ") + kLibraryName + " beside " + self.string() +
                " (give one with --library PATH)");
}

using InitEntry = EFI_STATUS (*)();

EFI_STATUS callInit(void *library, const std::string &path, const char *name) {
  auto entry = reinterpret_cast<InitEntry>(dlsym(library, name));
  if (!entry) documentError(path + " has no init entry " + name);
  return entry();
}

// The record registered under guid, looked up once and kept in cache.
template <class Record>
const Record &located(const Record *&cache, const EFI_GUID &guid, EFI_STATUS initStatus,
                      const char *which, std::uint64_t revision) {
  // The cache parameter is a reference to the Host's own pointer, so filling it here spares later
  // calls the database search.
  if (cache) return *cache;
  void *record = nullptr;
  if (locateProtocolInDB(&guid, &record) != 0 || !record) {
    std::string message = std::string("the ") + which + " record is not in the protocol database";
    // A failed init entry is the likely reason for a missing record, so its status is added; after
    // a successful one there is nothing to add.
    if (initStatus != EFI_SUCCESS) {
      message += " (its init entry returned " + statusName(initStatus) + ")";
    }
    documentError(message);
  }
  cache = static_cast<const Record *>(record);
  if (cache->Revision != revision) {
    documentError(std::string("the ") + which + " record has an unknown revision");
  }
  return *cache;
}

}  // namespace

// path_ keeps the name as it was given and only the local copy gets a prefix: for "my.so", dlopen
// receives "./my.so" while messages and path() still say "my.so".
Host::Host(const std::optional<std::string> &explicitPath)
    : path_(explicitPath ? *explicitPath : installedLibrary()), chosen_(explicitPath.has_value()) {
  // A name without a slash would make dlopen search the system's folders;
  // the user meant a file.
  std::string file = path_.find('/') == std::string::npos ? "./" + path_ : path_;
  // The library stays loaded until the process ends: the database holds
  // pointers into it.
  library_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) documentError(std::string("cannot load the library: ") + dlerror());
  // Both entries run whichever record the command will use, and their statuses wait for located()
  // to report them.
  init1_ = callInit(library_, path_, "kestXmlLinuxInit");
  init2_ = callInit(library_, path_, "kestXml2LinuxInit");
}

void *Host::exported(const char *name) const {
  void *function = dlsym(library_, name);
  if (!function) documentError(path_ + " has no function " + name);
  return function;
}

const LibraryStrings &Host::strings() const {
  if (!strings_) {
    // All three symbols are resolved before the object is built, so if one is missing the Failure
    // leaves strings_ empty and a later call looks them up again.
    strings_.emplace(reinterpret_cast<LibraryStrings::Builder>(exported("xmlstringfromUtf8")),
                     reinterpret_cast<LibraryStrings::Builder>(exported("xmlstringfromchar8")),
                     reinterpret_cast<LibraryStrings::Release>(exported("xmlstringfree")));
  }
  return *strings_;
}

const KEST_EFI_XML_PROTOCOL &Host::version1() const {
  static constexpr EFI_GUID guid = KEST_EFI_XML_PROTOCOL_GUID;
  return located(record1_, guid, init1_, "version-1", 1);
}

const KEST_EFI_XML_PROTOCOL2 &Host::version2() const {
  static constexpr EFI_GUID guid = KEST_EFI_XML_PROTOCOL2_GUID;
  return located(record2_, guid, init2_, "version-2", 2);
}

}  // namespace kx::tool
