#include "output/temporary_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "host/failure.hpp"
#include "output/stop_signals.hpp"

namespace kx::tool {

namespace {

[[noreturn]] void cannotWrite(const std::string &target) {
  documentError("cannot write " + target + ": " + std::strerror(errno));
}

std::string besidePattern(const std::string &target, const std::string &infix) {
  const std::filesystem::path path(target);
  return (std::filesystem::path(folderOf(target)) /
          ("." + path.filename().string() + "." + infix + "XXXXXX"))
      .string();
}

[[noreturn]] void folderRefuses(const std::string &target, const std::string &folder) {
  documentError("cannot write " + target + ": the folder " + folder +
                " cannot take a temporary file: " + std::strerror(errno));
}

// A file without a name in the folder, or -1 where the file system or the
// system cannot make one (or could not link it later, without /proc).
int anonymousFile(const std::string &folder) {
#ifdef O_TMPFILE
  if (::access("/proc/self/fd", X_OK) != 0) return -1;
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
  (void)folder;
  return -1;
#endif
}

}  // namespace

std::string folderOf(const std::string &path) {
  const std::filesystem::path parsed(path);
  return parsed.has_parent_path() ? parsed.parent_path().string() : ".";
}

int makeFileBeside(const std::string &target, const std::string &infix, std::string &path) {
  std::string pattern = besidePattern(target, infix);
  const StopSignalsHeld held;
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) folderRefuses(target, folderOf(target));
  path = pattern;
  return fd;
}

void syncFolder(const std::string &folder, const std::string &target) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) cannotWrite(target);
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  // Some file systems cannot flush a folder; that is no failure of the write.
  if (synced != 0 && error != EINVAL && error != EROFS) {
    errno = error;
    cannotWrite(target);
  }
}

TemporaryFile::TemporaryFile(const std::string &target)
    : target_(target), folder_(folderOf(target)) {
  installStopHandlers();
  fd_ = anonymousFile(folder_);
  if (fd_ >= 0) return;
  // Whatever kept the file from being made without a name, a named one
  // says what the folder thinks.
  const StopSignalsHeld held;
  fd_ = makeFileBeside(target_, "", path_);
  setPendingFile(path_.c_str());
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (path_.empty()) return;
  const StopSignalsHeld held;
  ::unlink(path_.c_str());
  setPendingFile(nullptr);
}

// Gives a file without a name the name the rename moves.
void TemporaryFile::linkName() {
  if (!path_.empty()) return;
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x", random() & 0xFFFFFF);
    std::string name = besidePattern(target_, "");
    name.replace(name.size() - 6, 6, suffix);
    const StopSignalsHeld held;
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      path_ = name;
      setPendingFile(path_.c_str());
      return;
    }
    if (errno != EEXIST) cannotWrite(target_);
  }
  cannotWrite(target_);
}

void TemporaryFile::replaceTarget() {
  if (::fsync(fd_) != 0) cannotWrite(target_);
  pausePoint("written");
  linkName();
  syncFolder(folder_, target_);
  pausePoint("rename");
  {
    const StopSignalsHeld held;
    if (::rename(path_.c_str(), target_.c_str()) != 0) cannotWrite(target_);
    path_.clear();
    setPendingFile(nullptr);
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) cannotWrite(target_);
  syncFolder(folder_, target_);
}

}  // namespace kx::tool
