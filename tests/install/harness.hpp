// What the tests of the installed package share: running the installed tool
// as a user runs it, the samples as the library reads them, and a scratch
// folder per test suite.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kx::installed {

namespace fs = std::filesystem;
using namespace std::literals;

// The inline path and text constants build on one another, and they are initialised in the order
// they are defined, so a constant must stay below the ones it uses. Joining with a slash drops the
// left side when the right side is absolute: "/usr" joined with "/opt/bin" gives "/opt/bin".
inline const fs::path kPrefix = KESTXML_PREFIX;
inline const fs::path kTool = kPrefix / KESTXML_BINDIR / "kestxml";
inline const fs::path kLibDir = kPrefix / KESTXML_LIBDIR;
inline const fs::path kSamples = fs::path(KESTXML_SOURCE_DIR) / "samples";

inline std::string sample(const char *name) { return (kSamples / name).string(); }

// Returns the bytes unchanged; a path that can't be opened gives an empty string, just as an empty
// file does.
inline std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held before. The stream is a temporary, so it is flushed and closed
// before the function returns and a child started next sees the bytes.
inline void writeFile(const fs::path &path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Names only, subfolders included but not entered. Sorted because directory iteration has no
// defined order; throws if the folder can't be opened.
inline std::vector<std::string> entries(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct RunOptions {
  std::string input;                     // fed to standard input
  std::vector<std::string> environment;  // NAME=VALUE added for the child
  std::optional<rlim_t> fileSizeLimit;   // RLIMIT_FSIZE, with SIGXFSZ ignored
  // Opened for writing in place of the stdout pipe, without being created, so it must already
  // exist. Result::out then stays empty.
  std::optional<std::string> stdoutFile;
  std::optional<uid_t> user;  // run as this user, whose group has the same number (needs root)
};

// This helper and those below set one option and leave the rest at their defaults; to combine
// options, fill in a RunOptions directly.
inline RunOptions withInput(std::string input) {
  RunOptions how;
  how.input = std::move(input);
  return how;
}
inline RunOptions withEnvironment(std::vector<std::string> environment) {
  RunOptions how;
  how.environment = std::move(environment);
  return how;
}
inline RunOptions withFileSizeLimit(rlim_t bytes) {
  RunOptions how;
  how.fileSizeLimit = bytes;
  return how;
}
inline RunOptions asUser(uid_t user) {
  RunOptions how;
  how.user = user;
  return how;
}
inline RunOptions withStdout(std::string file) {
  RunOptions how;
  how.stdoutFile = std::move(file);
  return how;
}

struct Result {
  // The exit code, or 128 plus the signal number if a signal ended the child.
  int status = -1;
  std::string out, err;
};

// Runs argv with pipes on all three standard streams.
inline Result run(const std::vector<std::string> &argv, const RunOptions &how = {}) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) ADD_FAILURE() << "pipe";
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    if (how.stdoutFile) {
      const int fd = open(how.stdoutFile->c_str(), O_WRONLY);
      dup2(fd, 1);
    } else {
      dup2(out[1], 1);
    }
    dup2(err[1], 2);
    // The child must drop its own copy of in[1], or it would never see the end of its standard
    // input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    for (const auto &variable : how.environment) putenv(const_cast<char *>(variable.c_str()));
    // Groups go first, since after setuid the process may no longer change them. A refusal ends
    // the child with 126 rather than running the program as the wrong user.
    if (how.user &&
        (setgroups(0, nullptr) != 0 || setgid(*how.user) != 0 || setuid(*how.user) != 0))
      _exit(126);
    if (how.fileSizeLimit) {
      // An ignored signal stays ignored across exec, so a write past the limit fails with an error
      // the program can report instead of killing it.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*how.fileSizeLimit, *how.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char *> args;
    for (const auto &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  // With the parent's copies of the write ends closed, the reads below reach end of file once the
  // child side closes its own.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  Result result;
  std::string_view pending = how.input;
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  // With no input the child sees end of file at once. poll skips negative descriptors, so -1 marks
  // a finished entry.
  if (pending.empty()) {
    close(in[1]);
    fds[2].fd = -1;
  }
  // Both outputs are drained together, so a child filling one pipe can't stall while the other is
  // being read. Unsent input doesn't keep the loop going, as a child may exit without reading it.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    poll(fds, 3, -1);
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char block[4096];
      const ssize_t got = read(fds[i].fd, block, sizeof block);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
      } else {
        (i == 0 ? result.out : result.err).append(block, static_cast<size_t>(got));
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents) {
      const ssize_t put = write(fds[2].fd, pending.data(), pending.size());
      // A short write keeps the rest for the next round; a failed one discards it, which closes
      // the pipe below.
      pending.remove_prefix(put > 0 ? static_cast<size_t>(put) : pending.size());
      if (pending.empty()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  if (fds[2].fd >= 0) close(fds[2].fd);
  int status = 0;
  waitpid(child, &status, 0);
  // Exit code 3 gives 3; death by SIGABRT, signal 6, gives 134.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// The path holds a slash, so execvp runs this very file and doesn't search PATH.
inline std::vector<std::string> tool(std::vector<std::string> args) {
  args.insert(args.begin(), kTool.string());
  return args;
}

// Splits a pkg-config answer into arguments (its paths hold no blanks).
inline std::vector<std::string> words(const std::string &text) {
  // Runs of whitespace count as one separator, so a trailing newline adds no empty argument.
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), {}};
}

// ---- What the samples look like through the library -----------------------

inline const std::string kConfigBody = R"~(<PlatformConfig revision="3" vendor="Kestrel Systems">
    <Boot timeout="5" default="Disk0">
        <Option id="Disk0" device="PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)">Internal SSD</Option>
        <Option id="Net0" device="PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x0)">PXE over IPv4</Option>
        <FastBoot/>
    </Boot>
    <Security>
        <SecureBoot enabled="true" mode="user"/>
        <Tpm version="2.0" pcrBanks="sha256"/>
    </Security>
    <Console baud="115200" terminal="vt100">Serial port COM1</Console>
    <Memory>
        <Dimm slot="A1" size="16384"/>
        <Dimm slot="B1" size="16384"/>
    </Memory>
</PlatformConfig>
)~";
inline const std::string kUtf8Declaration = R"~(<?xml version="1.0" encoding="UTF-8"?>)~";
inline const std::string kChar8Declaration = R"~(<?xml version="1.0"?>)~";
inline const std::string kWideDeclaration = R"~(<?xml version="1.0" encoding="UTF-32"?>)~";
// What stands between the sample's declaration and its root, which a
// whole-document write keeps.
inline const std::string kConfigProlog =
    "\n<!-- Platform configuration read by the setup driver at boot. -->\n";
inline const std::string kConfigFormatted = kUtf8Declaration + kConfigProlog + kConfigBody;

inline std::string stringsBody(std::string_view menu, std::string_view temperature,
                               std::string_view save, std::string_view japanese) {
  // The views are copied into strings because a string and a string_view can't be joined with
  // plus.
  return R"~(<Strings language="de-DE">
    <String id="STR_BOOT_MENU">)~" +
         std::string(menu) + R"~(</String>
    <String id="STR_TEMPERATURE">)~" +
         std::string(temperature) + R"~(</String>
    <String id="STR_SAVE_EXIT">)~" +
         std::string(save) + R"~(</String>
    <String id="STR_LANGUAGE_JA">)~" +
         std::string(japanese) + R"~(</String>
</Strings>
)~";
}
inline const std::string kStringsUtf8 =
    stringsBody("Startmenü", "Temperatur: 45 °C", "Änderungen speichern und beenden", "日本語");
// The same text in Latin-1, with one question mark for each Japanese character. The literal is
// split after \xB0 because a hex escape takes in every hex digit that follows, and C is one.
inline const std::string kStrings8Bit = stringsBody("Startmen\xFC",
                                                    "Temperatur: 45 \xB0"
                                                    "C",
                                                    "\xC4nderungen speichern und beenden", "???");

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(fs::exists(kTool)) << kTool << " is not installed";
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and the
    // parent folder must already exist.
    std::string pattern = (fs::path(KESTXML_SCRATCH_DIR) / "scratch-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
  }
  static void TearDownTestSuite() { fs::remove_all(scratch); }
  // Shared by the tests of a suite, so files left by one are visible to the next; each suite's
  // setup points it at a new folder.
  static inline fs::path scratch;
};

}  // namespace kx::installed
