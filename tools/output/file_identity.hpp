// What a replaced file keeps of itself when a new file takes its place:
// its owner and group (where the user may set them), then every mode bit
// (after the owner, as a change of owner clears setuid and setgid), then
// its extended attributes, security labels and access lists included.
#pragma once

#include <sys/stat.h>

#include <string>

namespace kx::tool {

// Gives the file open at fd what the file at old (whose status is was)
// has. What the user may not set is named on standard error as a note
// about target; a mode that cannot be set at all throws a Failure.
void keepIdentity(int fd, const std::string &old, const struct stat &was,
                  const std::string &target);

// Whether the mode gives the running user no write permission: for root,
// no write bit at all.
bool readOnlyForUser(const struct stat &status);

}  // namespace kx::tool
