// Where the installed tool writes: what -o names is replaced whole or
// written directly, never turned into something else, and no temporary file
// outlives the tool.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include "harness.hpp"

namespace {

using namespace kx::installed;
using namespace std::literals;

class InstalledOutput : public Installed {};

TEST_F(InstalledOutput, PathsKeepWhatTheyName) {
  const fs::path dir = scratch / "paths";
  fs::create_directories(dir);
  const std::string config = sample("config.xml");

  // A symlink: its target is replaced, the link stays a link.
  writeFile(dir / "target.xml", "old\n");
  fs::create_symlink("target.xml", dir / "link.xml");
  fs::create_symlink("link.xml", dir / "link-to-link.xml");
  fs::create_symlink("new.xml", dir / "dangling.xml");
  for (const char *link : {"link.xml", "link-to-link.xml"}) {
    writeFile(dir / "target.xml", "old\n");
    EXPECT_EQ(run(tool({"format", config, "-o", (dir / link).string()})).status, 0) << link;
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(readFile(dir / "target.xml"), kConfigFormatted) << link;
  }
  EXPECT_EQ(run(tool({"format", config, "-o", (dir / "dangling.xml").string()})).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.xml"));
  EXPECT_EQ(readFile(dir / "new.xml"), kConfigFormatted);

  // "-" is standard output, not a file named "-".
  const Result dash = run(tool({"format", config, "-o", "-"}));
  EXPECT_EQ(dash.status, 0);
  EXPECT_EQ(dash.out, kConfigFormatted);
  EXPECT_FALSE(fs::exists("-"));
  // So is /dev/stdout, a link whose target (a pipe here) is no path.
  const Result devStdout = run(tool({"format", config, "-o", "/dev/stdout"}));
  EXPECT_EQ(devStdout.status, 0) << devStdout.err;
  EXPECT_EQ(devStdout.out, kConfigFormatted);
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));

  // A FIFO is written into, and stays a FIFO.
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    const int in = open(fifo.c_str(), O_RDONLY);
    const int out = open((dir / "from-fifo.xml").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char block[4096];
    for (ssize_t got; (got = read(in, block, sizeof block)) > 0;) {
      if (write(out, block, static_cast<size_t>(got)) != got) _exit(1);
    }
    _exit(0);
  }
  EXPECT_EQ(run(tool({"format", config, "-o", fifo.string()})).status, 0);
  int status = 0;
  waitpid(reader, &status, 0);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(readFile(dir / "from-fifo.xml"), kConfigFormatted);

  // A character device is written to, not replaced by a file.
  const fs::path null = dir / "null";
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(run(tool({"format", config, "-o", null.string()})).status, 0);
    EXPECT_TRUE(fs::is_character_file(null));
  } else {
    std::cerr << "cannot make a device node here: the device case is left out\n";
  }
  const Result full = run(tool({"format", config, "-o", "/dev/full"}));
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
      << full.err;
  EXPECT_TRUE(fs::is_character_file("/dev/full"));

  // A folder that cannot take the temporary file is named.
  const Result folder =
      run(tool({"format", config, "-o", (dir / "target.xml" / "x.xml").string()}));
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("the folder " + (dir / "target.xml").string() +
                            " cannot take a temporary file"),
            std::string::npos)
      << folder.err;
  const Result intoFolder = run(tool({"format", config, "-o", dir.string()}));
  EXPECT_EQ(intoFolder.status, 1);
  EXPECT_NE(intoFolder.err.find("Is a directory"), std::string::npos) << intoFolder.err;
  EXPECT_TRUE(fs::is_directory(dir));
}

// Every signal that stops the tool by default and that it can catch.
constexpr int kStopSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,
                                SIGXFSZ, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2};

// The tool run as from a shell's foreground (every signal does what it does
// by default, no core file), its standard error into errFile; pauseAt names
// the point of the write where it stops itself (SIGSTOP) for the test.
pid_t startTool(const std::vector<std::string> &args, const std::string &pauseAt,
                const fs::path &errFile) {
  const pid_t child = fork();
  if (child == 0) {
    for (int stop : kStopSignals) ::signal(stop, SIG_DFL);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    if (!pauseAt.empty()) setenv("KESTXML_PAUSE_AT", pauseAt.c_str(), 1);
    std::vector<char *> argv{const_cast<char *>(kTool.c_str())};
    for (const auto &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(kTool.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

// Sends the signal once the child has stopped itself; true when it then
// ended by that signal.
bool stopAtPause(pid_t child, int signal) {
  int status = 0;
  waitpid(child, &status, WUNTRACED);
  if (!WIFSTOPPED(status)) return false;
  kill(child, signal);
  kill(child, SIGCONT);
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// A signal at the last moment before the rename (the only moment the
// temporary file has a name) leaves the old file as it was and nothing
// beside it; on the hard-link path, cut while the file is being written
// through, the copy of its old text is there and named.
TEST_F(InstalledOutput, StopSignalsLeaveTheOldTextAndNoStrayFile) {
  const std::string config = sample("config.xml");
  const std::string old = "<?xml version=\"1.0\"?><r a=\"1\"/>\n";
  for (int signal : kStopSignals) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path dir = scratch / ("stopped-" + std::to_string(signal));
    fs::create_directories(dir);
    const fs::path file = dir / "out.xml", err = scratch / "stopped.err";
    writeFile(file, old);
    EXPECT_TRUE(
        stopAtPause(startTool({"format", config, "-o", file.string()}, "rename", err), signal));
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"out.xml"});

    EXPECT_TRUE(
        stopAtPause(startTool({"set", file.string(), "/r/@a", "2", "-i"}, "rename", err), signal));
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"out.xml"});

    fs::create_hard_link(file, dir / "other.xml");
    EXPECT_TRUE(
        stopAtPause(startTool({"set", file.string(), "/r/@a", "2", "-i"}, "through", err), signal));
    const std::vector<std::string> left = entries(dir);
    ASSERT_EQ(left.size(), 3u);
    const fs::path copy = dir / left[0];
    EXPECT_TRUE(left[0].starts_with(".out.xml.old.")) << left[0];
    EXPECT_EQ(readFile(copy), old);
    EXPECT_EQ(readFile(err), "kestxml: stopped while writing " + file.string() +
                                 "; its old text is kept in " + copy.string() + "\n");
  }
}

// Where the file system can make a file without a name, the complete new
// text has none until the moment before the rename.
TEST_F(InstalledOutput, TheTemporaryFileHasNoNameUntilTheRename) {
  const fs::path dir = scratch / "unnamed";
  fs::create_directories(dir);
  const int probe = open(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (probe < 0) GTEST_SKIP() << "this file system makes no file without a name";
  close(probe);
  const fs::path file = dir / "out.xml";
  writeFile(file, "old\n");
  const pid_t child = startTool({"format", sample("config.xml"), "-o", file.string()}, "written",
                                scratch / "u.err");
  int status = 0;
  waitpid(child, &status, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(entries(dir), std::vector<std::string>{"out.xml"});
  kill(child, SIGCONT);
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(readFile(file), kConfigFormatted);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"out.xml"});
}

// A tool stopped while it still reads its input has made no file yet.
TEST_F(InstalledOutput, NothingIsMadeBeforeTheInputIsRead) {
  const fs::path dir = scratch / "reading";
  fs::create_directories(dir);
  const fs::path input = dir / "input";
  ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
  const pid_t child = startTool({"format", input.string(), "-o", (dir / "out.xml").string()}, "",
                                scratch / "reading.err");
  // Blocked on opening the FIFO, with nothing beside it.
  usleep(200000);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"input"});
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(entries(dir), std::vector<std::string>{"input"});
}

std::string xattr(const fs::path &file, const char *name) {
  char value[256];
  const ssize_t got = getxattr(file.c_str(), name, value, sizeof value);
  return got < 0 ? "(none)" : std::string(value, static_cast<size_t>(got));
}

// -i and -o FILE keep the file what it was: owner and group, every mode bit
// (setuid, setgid and sticky too), extended attributes, and its hard links.
TEST_F(InstalledOutput, ReplacedFilesKeepOwnerModeAttributesAndLinks) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "not root: the owner, group and mode cases need a file of another user";
  }
  const fs::path dir = scratch / "identity";
  fs::create_directories(dir);
  const std::string config = sample("config.xml");
  struct Case {
    uid_t uid;
    gid_t gid;
    mode_t mode;
  };
  const Case cases[] = {{65534, 65534, 0640}, {65534, 0, 04755},     {0, 65534, 02750},
                        {1, 2, 01777},        {65534, 65534, 06640}, {0, 0, 07444}};
  const char *attributes[] = {"user.note", "trusted.note", "security.note"};
  bool attributesHeld = true;
  for (const Case &c : cases) {
    for (const bool inPlace : {true, false}) {
      SCOPED_TRACE(testing::Message() << std::oct << c.mode << (inPlace ? " -i" : " -o"));
      const fs::path file = dir / "config.xml";
      fs::remove(file);
      fs::copy_file(config, file);
      ASSERT_EQ(chown(file.c_str(), c.uid, c.gid), 0);
      ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
      for (const char *name : attributes) {
        if (setxattr(file.c_str(), name, name, strlen(name), 0) != 0) attributesHeld = false;
      }
      const std::vector<std::string> args =
          inPlace ? std::vector<std::string>{"set", file.string(), "//Boot/@timeout",
                                             "9",   "-i",          "--force"}
                  : std::vector<std::string>{"format", config, "-o", file.string(), "--force"};
      const Result result = run(tool(args));
      EXPECT_EQ(result.status, 0) << result.err;
      struct stat status;
      ASSERT_EQ(stat(file.c_str(), &status), 0);
      EXPECT_EQ(status.st_uid, c.uid);
      EXPECT_EQ(status.st_gid, c.gid);
      EXPECT_EQ(status.st_mode & 07777, c.mode);
      if (attributesHeld) {
        for (const char *name : attributes) EXPECT_EQ(xattr(file, name), name) << name;
      }
      EXPECT_EQ(entries(dir), std::vector<std::string>{"config.xml"});
    }
  }
  if (!attributesHeld) std::cerr << "this file system holds no extended attributes: left out\n";

  // An access list (user 65534 may read) stays, and with it the mode.
  const fs::path listed = dir / "listed.xml";
  fs::copy_file(config, listed);
  ASSERT_EQ(chmod(listed.c_str(), 0640), 0);
  struct AclEntry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const std::uint32_t version = 2;
  const AclEntry acl[] = {
      {0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
  std::string aclBytes(reinterpret_cast<const char *>(&version), sizeof version);
  aclBytes.append(reinterpret_cast<const char *>(acl), sizeof acl);
  if (setxattr(listed.c_str(), "system.posix_acl_access", aclBytes.data(), aclBytes.size(), 0) ==
      0) {
    const Result result = run(tool({"set", listed.string(), "//Boot/@timeout", "9", "-i"}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(xattr(listed, "system.posix_acl_access"), aclBytes);
    EXPECT_EQ(fs::status(listed).permissions(), fs::perms(0640));
  } else {
    std::cerr << "this file system holds no access lists: left out\n";
  }
  fs::remove(listed);

  // A file with two names is written through its inode: both see the new
  // text, and no copy of the old one is left.
  const fs::path file = dir / "linked.xml", other = dir / "other-name.xml";
  fs::copy_file(config, file);
  fs::create_hard_link(file, other);
  for (const auto &args :
       {std::vector<std::string>{"set", file.string(), "//Boot/@timeout", "7", "-i"},
        std::vector<std::string>{"format", other.string(), "-o", file.string()}}) {
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const Result result = run(tool(args));
    EXPECT_EQ(result.status, 0) << result.err;
    struct stat status;
    ASSERT_EQ(stat(other.c_str(), &status), 0);
    EXPECT_EQ(status.st_ino, before.st_ino);
    EXPECT_EQ(status.st_nlink, 2u);
    EXPECT_EQ(readFile(other), readFile(file));
    EXPECT_NE(readFile(file).find("timeout=\"7\""), std::string::npos);
  }
}

// What cannot be edited in place is refused at once, before anything is
// opened for writing: a FIFO (which would block), a device, a folder; a
// read-only file is refused unless --force, which keeps its mode.
TEST_F(InstalledOutput, InPlaceRefusesWhatItCannotKeep) {
  const fs::path dir = scratch / "in-place";
  fs::create_directories(dir);
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string file, says;
  };
  for (const Case &c :
       {Case{fifo.string(), "it is a FIFO"}, Case{"/dev/null", "it is a character device"},
        Case{dir.string(), "it is a folder"}}) {
    const Result result = run(tool({"format", c.file, "-i"}));
    EXPECT_EQ(result.status, 1) << c.file;
    EXPECT_EQ(result.err, "kestxml: cannot write " + c.file + " in place: " + c.says +
                              "; -i edits only a regular file (or a symlink to one)\n");
  }
  EXPECT_TRUE(fs::is_fifo(fifo));

  const fs::path file = dir / "read-only.xml";
  fs::copy_file(sample("config.xml"), file);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = readFile(file);
  for (const auto &args :
       {std::vector<std::string>{"set", file.string(), "//Boot/@timeout", "9", "-i"},
        std::vector<std::string>{"format", sample("config.xml"), "-o", file.string()}}) {
    const Result refused = run(tool(args));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "kestxml: cannot write " + file.string() +
                               ": it is read-only (mode 0444); --force replaces it all the same\n");
    EXPECT_EQ(readFile(file), before);
  }
  const Result forced = run(tool({"set", file.string(), "//Boot/@timeout", "9", "-i", "--force"}));
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(readFile(file).find("timeout=\"9\""), std::string::npos);
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"fifo", "read-only.xml"}));
}

// As a user who owns neither the folder's other files nor root's powers:
// the user's own read-only file needs --force (then its mode stays, also
// through its hard links), and a file of another owner that the user may
// write is replaced with a note that its owner could not be kept.
TEST_F(InstalledOutput, AnotherUserKeepsWhatTheyMay) {
  if (geteuid() != 0) GTEST_SKIP() << "not root: no other user to run the tool as";
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
  const fs::path dir = scratch / "as-nobody";
  fs::create_directories(dir);
  ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
  const fs::path file = dir / "read-only.xml", other = dir / "other-name.xml";
  fs::copy_file(sample("config.xml"), file);
  ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  const std::vector<std::string> edit = {"set", file.string(), "//Boot/@timeout", "9", "-i"};
  const Result refused = run(tool(edit), asUser(kNobody));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "kestxml: cannot write " + file.string() +
                             ": it is read-only (mode 0444); --force replaces it all the same\n");
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "two links" : "one link");
    if (linked) fs::create_hard_link(file, other);
    std::vector<std::string> forced = edit;
    forced[3] = linked ? "8" : "7";
    forced.push_back("--force");
    const Result result = run(tool(forced), asUser(kNobody));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(readFile(file).find("timeout=\"" + forced[3] + "\""), std::string::npos);
    struct stat status;
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_EQ(status.st_nlink, linked ? 2u : 1u);
    if (linked) {
      EXPECT_EQ(readFile(other), readFile(file));
    }
  }

  const fs::path roots = dir / "roots.xml";
  writeFile(roots, "old\n");
  ASSERT_EQ(chmod(roots.c_str(), 0666), 0);
  const Result noted =
      run(tool({"format", sample("strings-utf16.xml"), "-o", roots.string()}), asUser(kNobody));
  EXPECT_EQ(noted.status, 0) << noted.err;
  EXPECT_EQ(noted.err, "kestxml: " + roots.string() +
                           ": owner and group not kept (Operation not permitted): it was 0:0, "
                           "now 65534:65534\n");
  EXPECT_EQ(readFile(roots), kUtf8Declaration + kStringsUtf8);
  EXPECT_EQ(fs::status(roots).permissions(), fs::perms(0666));
  EXPECT_EQ(entries(dir),
            (std::vector<std::string>{"other-name.xml", "read-only.xml", "roots.xml"}));
}

TEST_F(InstalledOutput, HelpAndVersionReportAFullDevice) {
  for (const char *option : {"--help", "--version"}) {
    const Result full = run(tool({option}), withStdout("/dev/full"));
    EXPECT_EQ(full.status, 1) << option;
    EXPECT_EQ(full.err, "kestxml: cannot write standard output: No space left on device\n");
  }
  const Result help = run(tool({"--help"}));
  EXPECT_NE(help.out.find("  --  "), std::string::npos) << help.out;
}

TEST_F(InstalledOutput, OptionsEndAtDoubleDash) {
  const fs::path dir = scratch / "dashes";
  fs::create_directories(dir);
  fs::copy_file(sample("config.xml"), dir / "-config.xml");
  // From its folder the file's name begins with "-".
  const Result dashed = run({"/bin/sh", "-c", "cd \"$1\" && exec \"$0\" format -- -config.xml",
                             kTool.string(), dir.string()});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_EQ(dashed.out, kConfigFormatted);
  const Result text = run(tool({"comment", sample("config.xml"), "//Boot", "--", "-- lab only"}));
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("<!-- - - lab only <Boot"), std::string::npos) << text.out;
}

TEST_F(InstalledOutput, SizeLimitsAreReportedNotHit) {
  const fs::path dir = scratch / "limits";
  fs::create_directories(dir);
  // 100,000 levels: a small file whose indented text would take about 40 GB.
  std::string deep;
  constexpr int kDepth = 100000;
  for (int i = 0; i < kDepth; ++i) deep += "<a>";
  for (int i = 0; i < kDepth; ++i) deep += "</a>";
  const fs::path file = dir / "deep.xml";
  writeFile(file, deep);
  const fs::path out = dir / "out.xml";
  Result result = run(tool({"format", file.string(), "-o", out.string()}));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(
      result.err.find(file.string() + ": the indented text would be larger than 1073741824 bytes"),
      std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("'kestxml compact'"), std::string::npos);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"deep.xml"});
  result = run(tool({"compact", file.string(), "-o", out.string()}));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(out), kUtf8Declaration + deep + "\n");

  const std::string config = sample("config.xml");
  EXPECT_EQ(run(tool({"--max-output=1K", "format", config})).out, kConfigFormatted);
  // The hint names what to do with the command in use, and a document not
  // written has nothing "not written back".
  struct Case {
    std::vector<std::string> args;
    std::string hint;
  };
  const Case hinted[] = {
      {{"format", config}, "'kestxml compact' writes it without indentation"},
      // An edit in place writes no indented text; one written whole does.
      {{"--rewrite", "set", config, "//Boot/@timeout", "1"},
       "'kestxml set --compact' writes it without indentation"},
      {{"--rewrite", "delete", config, "//Boot"},
       "'kestxml delete --compact' writes it without indentation"},
      {{"--rewrite", "comment", config, "//Boot"},
       "'kestxml comment --compact' writes it without indentation"},
  };
  for (const Case &c : hinted) {
    std::vector<std::string> args = {"--max-output", "100"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result refused = run(tool(args));
    EXPECT_EQ(refused.status, 1) << c.args[1];
    EXPECT_EQ(refused.err, "kestxml: " + config +
                               ": the indented text would be larger than 100 bytes "
                               "(--max-output SIZE); " +
                               c.hint + "\n");
  }
  // check writes nothing, so an output for it is a mistake that touches nothing.
  writeFile(out, "kept\n");
  const Result check = run(tool({"check", config, "-o", out.string()}));
  EXPECT_EQ(check.status, 2);
  EXPECT_TRUE(check.err.starts_with("kestxml: check writes nothing; -o does not apply\n"));
  EXPECT_EQ(readFile(out), "kept\n");
}

// Out of memory is a message naming the file, wherever it happens.
TEST_F(InstalledOutput, OutOfMemoryIsAMessage) {
  if (std::string_view(KESTXML_CLIENT_FLAGS).find("address") != std::string_view::npos) {
    GTEST_SKIP() << "a sanitized tool cannot run under an address-space limit";
  }
  const fs::path dir = scratch / "memory";
  fs::create_directories(dir);
  const fs::path file = dir / "large.xml";
  writeFile(file, "<r>" + std::string(96 << 20, 'x') + "</r>");
  const fs::path out = dir / "out.xml";
  struct Case {
    const char *where;
    rlim_t limit;
  };
  // The first limit leaves no room to read the file; the second lets the
  // tool read it and the library parse it, but not write it.
  for (const Case &c : {Case{"reading", rlim_t{64} << 20}, Case{"writing", rlim_t{150} << 20}}) {
    SCOPED_TRACE(c.where);
    const Result result = run(
        {"/bin/sh", "-c", "ulimit -v " + std::to_string(c.limit >> 10) + " && exec \"$0\" \"$@\"",
         kTool.string(), "format", file.string(), "-o", out.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kestxml: " + file.string() + ": out of memory\n");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"large.xml"});
  }
}

}  // namespace
