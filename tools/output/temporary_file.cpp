#include "output/temporary_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/failure.hpp"

namespace kx::tool {

namespace {

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler removes: a copy it can read without allocating.
char gPending[PATH_MAX];
volatile sig_atomic_t gArmed = 0;

extern "C" void removePendingAndStop(int signal) {
  if (gArmed) ::unlink(gPending);
  gArmed = 0;
  // Stop the way the signal would have stopped the tool, so the caller sees it.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : kStopSignals) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;  // e.g. under nohup: stays ignored
    struct sigaction handler {};
    handler.sa_handler = removePendingAndStop;
    sigemptyset(&handler.sa_mask);
    ::sigaction(signal, &handler, nullptr);
  }
}

// Holds the stop signals back while the handler's copy of the path changes.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kStopSignals) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// A replaced file keeps its mode; a new one gets what the umask allows.
mode_t modeFor(const std::string &target) {
  struct stat existing;
  if (::stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string &target) : target_(target) {
  const std::filesystem::path path(target);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  if (pattern.size() >= sizeof gPending) {
    documentError("cannot write " + target + ": " + std::strerror(ENAMETOOLONG));
  }
  installHandlers();
  const SignalsHeld held;
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    documentError("cannot write " + target + ": the folder " + folder.string() +
                  " cannot take a temporary file: " + std::strerror(errno));
  }
  path_ = pattern;
  std::memcpy(gPending, path_.c_str(), path_.size() + 1);
  gArmed = 1;
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (path_.empty()) return;
  const SignalsHeld held;
  ::unlink(path_.c_str());
  gArmed = 0;
}

void TemporaryFile::replaceTarget() {
  const auto fail = [&] { documentError("cannot write " + target_ + ": " + std::strerror(errno)); };
  if (::fsync(fd_) != 0 || ::fchmod(fd_, modeFor(target_)) != 0) fail();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail();
  const SignalsHeld held;
  if (::rename(path_.c_str(), target_.c_str()) != 0) fail();
  path_.clear();
  gArmed = 0;
}

}  // namespace kx::tool
