#include "output/file_identity.hpp"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/failure.hpp"

namespace kx::tool {

namespace {

void note(const std::string &target, const std::string &what) {
  std::fprintf(stderr, "kestxml: %s: %s\n", target.c_str(), what.c_str());
}

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The names of the extended attributes, as the list call gives them
// (one after another, each ending in a zero byte); listing is either the
// path's or the descriptor's call.
template <class List>
std::vector<std::string> attributeNames(List list) {
  for (;;) {
    const ssize_t size = list(nullptr, 0);
    if (size <= 0) return {};
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = list(names.data(), names.size());
    if (got < 0 && errno == ERANGE) continue;  // it grew in between
    if (got < 0) return {};
    std::vector<std::string> split;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::size_t end = names.find('\0', at);
      split.emplace_back(names.substr(at, end - at));
      at = end + 1;
    }
    return split;
  }
}

std::string attributeValue(const std::string &path, const std::string &name, bool &ok) {
  for (;;) {
    const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
    ok = size >= 0;
    if (!ok) return {};
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    ok = got >= 0;
    value.resize(ok ? static_cast<std::size_t>(got) : 0);
    return value;
  }
}

void keepOwner(int fd, const struct stat &was, const std::string &target) {
  struct stat now;
  if (::fstat(fd, &now) != 0) documentError("cannot write " + target + ": " + std::strerror(errno));
  if (now.st_uid == was.st_uid && now.st_gid == was.st_gid) return;
  if (::fchown(fd, was.st_uid, was.st_gid) == 0) return;
  const int error = errno;
  // A user may still give the file its group, when they belong to it.
  const bool groupKept = now.st_gid == was.st_gid || ::fchown(fd, -1, was.st_gid) == 0;
  note(target, std::string(groupKept ? "owner" : "owner and group") + " not kept (" +
                   std::strerror(error) + "): it was " + std::to_string(was.st_uid) + ":" +
                   std::to_string(was.st_gid) + ", now " + std::to_string(now.st_uid) + ":" +
                   std::to_string(groupKept ? was.st_gid : now.st_gid));
}

void keepMode(int fd, const struct stat &was, const std::string &target) {
  const mode_t wanted = was.st_mode & 07777;
  if (::fchmod(fd, wanted) != 0) {
    documentError("cannot write " + target + ": " + std::strerror(errno));
  }
  struct stat now;
  // The system clears setgid for a group the user is not in, without a word.
  if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != wanted) {
    note(target, "mode " + octal(wanted) + " not kept: it is now " + octal(now.st_mode));
  }
}

void keepAttributes(int fd, const std::string &old, const std::string &target) {
  const auto wanted = attributeNames(
      [&](char *list, std::size_t size) { return ::listxattr(old.c_str(), list, size); });
  for (const std::string &name : wanted) {
    bool ok = false;
    const std::string value = attributeValue(old, name, ok);
    if (ok && ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0) continue;
    note(target, "extended attribute " + name + " not kept (" + std::strerror(errno) + ")");
  }
  // What the new file was given by its folder (a default access list, say)
  // and the old one did not have goes; a label the system insists on stays.
  const auto given =
      attributeNames([&](char *list, std::size_t size) { return ::flistxattr(fd, list, size); });
  for (const std::string &name : given) {
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end()) {
      ::fremovexattr(fd, name.c_str());
    }
  }
}

bool inGroup(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

}  // namespace

void keepIdentity(int fd, const std::string &old, const struct stat &was,
                  const std::string &target) {
  keepOwner(fd, was, target);
  keepMode(fd, was, target);
  keepAttributes(fd, old, target);
}

bool readOnlyForUser(const struct stat &status) {
  const uid_t user = ::geteuid();
  if (user == 0) return (status.st_mode & 0222) == 0;
  if (status.st_uid == user) return (status.st_mode & S_IWUSR) == 0;
  if (inGroup(status.st_gid)) return (status.st_mode & S_IWGRP) == 0;
  return (status.st_mode & S_IWOTH) == 0;
}

}  // namespace kx::tool
