#include "output/write_through.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/failure.hpp"
#include "output/stop_signals.hpp"
#include "output/temporary_file.hpp"

namespace kx::tool {

namespace {

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Copies all that from holds into to, from the start of both, and cuts to
// there; false (with errno) when any step fails.
bool copyAll(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0) return false;
  if (::ftruncate(to, 0) != 0) return false;
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(from, block, sizeof block);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, block + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += put;
    }
  }
  return ::fsync(to) == 0;
}

// The target open for writing; with force, a file whose mode denies its
// owner writing is opened all the same (its mode is given back at once).
int openForWriting(const std::string &target, bool force) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES || !force) return fd;
  Descriptor reading{::open(target.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC)};
  struct stat status;
  if (reading.fd < 0 || ::fstat(reading.fd, &status) != 0) return -1;
  if (::fchmod(reading.fd, (status.st_mode & 07777) | S_IWUSR) != 0) return -1;
  const int opened = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  const int error = errno;
  ::fchmod(reading.fd, status.st_mode & 07777);
  errno = error;
  return opened;
}

// The copy of the old text: removed when the tool leaves this write by any
// road, unless it is kept because the old text could not be put back.
struct OldTextCopy {
  std::string path;
  bool keep = false;
  ~OldTextCopy() {
    const StopSignalsHeld held;
    setKeptCopy(nullptr, nullptr);
    if (!keep && !path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

void writeThrough(int from, const std::string &target, bool force) {
  const auto fail = [&](const std::string &more) {
    documentError("cannot write " + target + ": " + std::strerror(errno) + more);
  };
  Descriptor old{::open(target.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC)};
  if (old.fd < 0) fail("");
  OldTextCopy kept;
  Descriptor copy{makeFileBeside(target, "old.", kept.path)};
  if (!copyAll(old.fd, copy.fd)) fail("");
  syncFolder(folderOf(target), target);
  {
    const StopSignalsHeld held;
    setKeptCopy(kept.path.c_str(), target.c_str());
  }
  Descriptor into{openForWriting(target, force)};
  if (into.fd < 0) fail("");
  if (::ftruncate(into.fd, 0) == 0) pausePoint("through");
  if (copyAll(from, into.fd)) return;
  const int error = errno;
  // The old text goes back; only when that fails too is the copy left, and named.
  kept.keep = !copyAll(copy.fd, into.fd);
  errno = error;
  fail(kept.keep ? "; its old text is kept in " + kept.path : "");
}

}  // namespace kx::tool
