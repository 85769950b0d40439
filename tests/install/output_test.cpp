// Where the installed tool writes: what -o names is replaced whole or
// written directly, never turned into something else, and no temporary file
// outlives the tool.
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

// The tool is stopped by a signal while it waits for its input: the
// temporary file beside the output goes with it.
TEST_F(InstalledOutput, SignalLeavesNoTemporaryFile) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path dir = scratch / ("signal-" + std::to_string(signal));
    fs::create_directories(dir);
    const fs::path input = dir / "input";
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    const pid_t child = fork();
    if (child == 0) {
      // As from a shell's foreground: the signals do what they do by default.
      for (int stop : {SIGINT, SIGTERM, SIGHUP}) ::signal(stop, SIG_DFL);
      const std::string out = (dir / "out.xml").string();
      execl(kTool.c_str(), "kestxml", "format", input.c_str(), "-o", out.c_str(), nullptr);
      _exit(127);
    }
    // It blocks opening the FIFO, once the temporary file is there.
    for (int wait = 0; wait < 1000 && entries(dir).size() < 2; ++wait) usleep(10000);
    ASSERT_EQ(entries(dir).size(), 2u);
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(entries(dir), std::vector<std::string>{"input"});
  }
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
  EXPECT_EQ(run(tool({"--max-output", "512", "format", config})).status, 1);
  EXPECT_EQ(run(tool({"--max-output=1K", "format", config})).out, kConfigFormatted);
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
