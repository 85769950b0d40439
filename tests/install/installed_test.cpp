// The installed package from the outside: the tool run as a user runs it,
// and clients built against the prefix with pkg-config and find_package.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::literals;

const fs::path kPrefix = KESTXML_PREFIX;
const fs::path kTool = kPrefix / KESTXML_BINDIR / "kestxml";
const fs::path kLibDir = kPrefix / KESTXML_LIBDIR;
const fs::path kSamples = fs::path(KESTXML_SOURCE_DIR) / "samples";

std::string sample(const char *name) { return (kSamples / name).string(); }

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path &path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> entries(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct RunOptions {
  std::string input;                    // fed to standard input
  std::vector<std::string> environment;  // NAME=VALUE added for the child
  std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE, with SIGXFSZ ignored
  std::optional<std::string> stdoutFile;
};

RunOptions withInput(std::string input) {
  RunOptions how;
  how.input = std::move(input);
  return how;
}
RunOptions withEnvironment(std::vector<std::string> environment) {
  RunOptions how;
  how.environment = std::move(environment);
  return how;
}
RunOptions withFileSizeLimit(rlim_t bytes) {
  RunOptions how;
  how.fileSizeLimit = bytes;
  return how;
}
RunOptions withStdout(std::string file) {
  RunOptions how;
  how.stdoutFile = std::move(file);
  return how;
}

struct Result {
  int status = -1;
  std::string out, err;
};

// Runs argv with pipes on all three standard streams.
Result run(const std::vector<std::string> &argv, const RunOptions &how = {}) {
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
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    for (const auto &variable : how.environment) putenv(const_cast<char *>(variable.c_str()));
    if (how.fileSizeLimit) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*how.fileSizeLimit, *how.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char *> args;
    for (const auto &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  Result result;
  std::string_view pending = how.input;
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  if (pending.empty()) {
    close(in[1]);
    fds[2].fd = -1;
  }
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
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::vector<std::string> tool(std::vector<std::string> args) {
  args.insert(args.begin(), kTool.string());
  return args;
}

// Splits a pkg-config answer into arguments (its paths hold no blanks).
std::vector<std::string> words(const std::string &text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), {}};
}

// ---- What the samples look like through the library -----------------------

const std::string kConfigBody = R"~(<PlatformConfig revision="3" vendor="Kestrel Systems">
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
const std::string kUtf8Declaration = R"~(<?xml version="1.0" encoding="UTF-8"?>)~";
const std::string kChar8Declaration = R"~(<?xml version="1.0"?>)~";
const std::string kWideDeclaration = R"~(<?xml version="1.0" encoding="UTF-32"?>)~";
const std::string kConfigFormatted = kUtf8Declaration + kConfigBody;

std::string stringsBody(std::string_view menu, std::string_view temperature,
                        std::string_view save, std::string_view japanese) {
  return R"~(<Strings language="de-DE">
    <String id="STR_BOOT_MENU">)~" + std::string(menu) + R"~(</String>
    <String id="STR_TEMPERATURE">)~" + std::string(temperature) + R"~(</String>
    <String id="STR_SAVE_EXIT">)~" + std::string(save) + R"~(</String>
    <String id="STR_LANGUAGE_JA">)~" + std::string(japanese) + R"~(</String>
</Strings>
)~";
}
const std::string kStringsUtf8 = stringsBody("Startmenü", "Temperatur: 45 °C",
                                             "Änderungen speichern und beenden", "日本語");
const std::string kStrings8Bit = stringsBody("Startmen\xFC", "Temperatur: 45 \xB0" "C",
                                             "\xC4nderungen speichern und beenden", "???");

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(fs::exists(kTool)) << kTool << " is not installed";
    std::string pattern = (fs::path(KESTXML_SCRATCH_DIR) / "scratch-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
  }
  static void TearDownTestSuite() { fs::remove_all(scratch); }
  static inline fs::path scratch;
};

class InstalledTool : public Installed {};
class InstalledPackage : public Installed {};

// ---- The tool ---------------------------------------------------------------

TEST_F(InstalledTool, CommandsOnEverySample) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"format", sample("config.xml")}, kConfigFormatted},
      {{"--v1", "format", sample("config.xml")}, kChar8Declaration + kConfigBody},
      {{"compact", sample("config.xml")},
       kUtf8Declaration +
           R"~(<PlatformConfig revision="3" vendor="Kestrel Systems"><Boot timeout="5" default="Disk0">)~"
           R"~(<Option id="Disk0" device="PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)">Internal SSD</Option>)~"
           R"~(<Option id="Net0" device="PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x0)">PXE over IPv4</Option>)~"
           R"~(<FastBoot/></Boot><Security><SecureBoot enabled="true" mode="user"/><Tpm version="2.0" pcrBanks="sha256"/>)~"
           R"~(</Security><Console baud="115200" terminal="vt100">Serial port COM1</Console><Memory>)~"
           R"~(<Dimm slot="A1" size="16384"/><Dimm slot="B1" size="16384"/></Memory></PlatformConfig>)~"
           "\n"},
      {{"get", sample("config.xml"), "Option"},
       R"~(<Option id="Disk0" device="PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)">Internal SSD</Option>)~"
       "\n"},
      {{"get", sample("config.xml"), "Boot", "timeout"}, "5\n"},
      {{"--v1", "get", sample("config.xml"), "Option", "device"},
       "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)\n"},
      {{"--encoding", "wchar", "get", sample("strings-utf16.xml"), "String"},
       R"~(<String id="STR_BOOT_MENU">Startmenü</String>)~" "\n"},
      {{"comment", sample("config.xml"), "Option", "lab -- only"},
       kUtf8Declaration + R"~(<PlatformConfig revision="3" vendor="Kestrel Systems">
    <Boot timeout="5" default="Disk0">
        <!-- lab - - only <Option id="Disk0" device="PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)">Internal SSD</Option> -->
        <Option id="Net0" device="PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x0)">PXE over IPv4</Option>
)~" + kConfigBody.substr(kConfigBody.find("        <FastBoot/>"))},
      {{"--v1", "comment", sample("config.xml"), "Boot"},
       kChar8Declaration + R"~(<PlatformConfig revision="3" vendor="Kestrel Systems">
    <!-- <Boot timeout="5" default="Disk0">
        <Option id="Disk0" device="PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)">Internal SSD</Option>
        <Option id="Net0" device="PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x0)">PXE over IPv4</Option>
        <FastBoot/>
    </Boot> -->
)~" + kConfigBody.substr(kConfigBody.find("    <Security>"))},
      {{"format", sample("firmware-notes.xml")},
       kUtf8Declaration + R"~(<release version="2.14.0" date="2026-11-30">
    <component name="BootLoader">
        <change kind="fix">Keeps the boot order after a failed update</change>
        <script><![CDATA[if (retries < 3 && !locked) { flash("/fw/boot.bin"); }]]></script>
    </component>
    <component name="Setup">
        <change kind="feature">New page for the serial console</change>
    </component>
</release>
)~"},
      {{"format", sample("strings-utf16.xml")}, kUtf8Declaration + kStringsUtf8},
      {{"--encoding", "char8", "format", sample("strings-utf16.xml")}, kChar8Declaration + kStrings8Bit},
      {{"--encoding=wchar", "format", sample("strings-utf16.xml")}, kWideDeclaration + kStringsUtf8},
      {{"convert", sample("strings-utf16.xml"), "--to", "char8"}, kChar8Declaration + kStrings8Bit},
      {{"convert", "--to=wchar", sample("config.xml")}, kWideDeclaration + kConfigBody},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result result = run(tool(c.args));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.out);
  }
  // Standard input is a file like any other.
  const Result piped = run(tool({"format", "-"}), withInput(readFile(sample("config.xml"))));
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, kConfigFormatted);
}

TEST_F(InstalledTool, DumpListsTheTree) {
  const fs::path file = scratch / "dump.xml";
  writeFile(file, R"~(<?xml version="1.0"?><board id="7"><fan speed="high"/><name>X1</name></board>)~");
  const Result result = run(tool({"dump", file.string()}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "Name   : board\n"
            "Attributes:\n"
            "    Name   : id\n"
            "    Value  : 7\n"
            "Children:\n"
            "    Name   : fan\n"
            "    Attributes:\n"
            "        Name   : speed\n"
            "        Value  : high\n"
            "    Name   : name\n"
            "    Content: X1\n");
  // Every sample can be listed; the listing names its root first.
  for (const char *name : {"config.xml", "firmware-notes.xml", "strings-utf16.xml"}) {
    const Result listed = run(tool({"dump", sample(name)}));
    EXPECT_EQ(listed.status, 0) << name;
    EXPECT_TRUE(listed.out.starts_with("Name   : ")) << name;
  }
}

TEST_F(InstalledTool, ErrorsSayWhatWentWrong) {
  const fs::path dir = scratch / "errors";
  fs::create_directories(dir / "folder.xml");
  const auto file = [&](const char *name, std::string_view bytes) {
    writeFile(dir / name, bytes);
    return (dir / name).string();
  };
  const std::string notXml = file("notes.txt", "firmware notes\n");
  const std::string blank = file("blank.xml", " <?xml version=\"1.0\"?><a/>");
  const std::string openComment = file("open.xml", "<?xml version=\"1.0\"?><!-- <a/>");
  const std::string declarationOnly = file("declaration.xml", "<?xml version=\"1.0\"?>\n");
  const std::string empty = file("empty.xml", "");
  const std::string utf32 = file("utf32.xml", "\xFF\xFE\0\0<\0\0\0"sv);
  const std::string config = sample("config.xml");

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"format", (dir / "missing.xml").string()}, 1, "cannot read " + (dir / "missing.xml").string() + ": No such file or directory"},
      {{"format", (dir / "folder.xml").string()}, 1, "cannot read " + (dir / "folder.xml").string() + ": Is a directory"},
      {{"format", notXml}, 1, notXml + ": not an XML document: it must begin with <?xml (EFI_INVALID_PARAMETER)"},
      {{"--v1", "compact", notXml}, 1, "not an XML document: it must begin with <?xml (EFI_INVALID_PARAMETER)"},
      {{"format", blank}, 1, "it must begin with <?xml, with nothing before it"},
      {{"format", openComment}, 1, "a comment is not closed"},
      {{"format", declarationOnly}, 1, "no root element after the XML declaration"},
      {{"format", empty}, 1, "the document is empty"},
      {{"format", utf32}, 1, "the file is UTF-32: read it with --encoding wchar"},
      {{"get", config, "Security"}, 1, "no element 'Security' on the chain of first children"},
      {{"get", config, "Boot", "delay"}, 1, "element 'Boot' has no attribute 'delay'"},
      {{"comment", config, "Fan"}, 1, "no element 'Fan'"},
      {{"--library", (dir / "none.so").string(), "format", config}, 1, "cannot load the library"},
      {{"--library", (kLibDir / "libuefilinux.so.1").string(), "format", config}, 1,
       "has no init entry kestXmlLinuxInit"},
      {{"format", config, "--indent"}, 2, "unknown option '--indent'"},
      {{"tidy", config}, 2, "unknown command 'tidy'"},
      {{}, 2, "no command given"},
      {{"format"}, 2, "format needs a FILE"},
      {{"get", config}, 2, "wrong number of arguments for get"},
      {{"--encoding", "latin1", "format", config}, 2, "--encoding takes char8, utf8 or wchar, not 'latin1'"},
      {{"format", config, "-o"}, 2, "-o needs a value"},
      {{"convert", config}, 2, "convert needs --to ENC"},
      {{"--to", "utf8", "format", config}, 2, "--to belongs to convert"},
      {{"--v1", "convert", config, "--to", "utf8"}, 2, "convert needs the version-2 record"},
      {{"--v1", "--encoding", "wchar", "format", config}, 2, "--encoding wchar does not apply"},
      {{"--encoding", "utf8", "dump", config}, 2, "dump works through the version-1 record"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result result = run(tool(c.args));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("kestxml: ")) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("--help") != std::string::npos, c.status == 2) << result.err;
  }
  const Result full = run(tool({"format", config}), withStdout("/dev/full"));
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write standard output"), std::string::npos) << full.err;

  const Result help = run(tool({"--help"}));
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: kestxml")) << help.out;
  EXPECT_EQ(run(tool({"--version"})).out, "kestxml 1.0.0\n");
}

// Libraries that break the host's side of the contract in one way each.
TEST_F(InstalledTool, HostReportsRecordsItCannotUse) {
  struct Case {
    const char *variant;
    std::string message;
  };
  const Case cases[] = {
      {"FAKE_UNREGISTERED", "the version-2 record is not in the protocol database"},
      {"FAKE_REFUSED", "the version-2 record is not in the protocol database (its init entry returned EFI_ABORTED)"},
      {"FAKE_EMPTY", "this library's version-2 record has no XMLParseDocv2 operation (its slot is empty)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.variant);
    const fs::path library = scratch / (std::string(c.variant) + ".so");
    std::vector<std::string> compile = {KESTXML_C_COMPILER, "-shared", "-fPIC", "-D"s + c.variant,
                                        "-I" + (kPrefix / "include").string(),
                                        std::string(KESTXML_TEST_DIR) + "/fake_driver.c", "-o",
                                        library.string(), "-L" + kLibDir.string(), "-luefilinux"};
    for (const auto &flag : words(KESTXML_CLIENT_FLAGS)) compile.push_back(flag);
    const Result built = run(compile);
    ASSERT_EQ(built.status, 0) << built.err;
    const Result result = run(tool({"--library", library.string(), "format", sample("config.xml")}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "kestxml: " + c.message + "\n");
  }
}

TEST_F(InstalledTool, OutputFileIsWholeOrUntouched) {
  const fs::path dir = scratch / "output";
  fs::create_directories(dir);
  const std::string config = sample("config.xml");
  const fs::path written = dir / "written.xml";
  Result result = run(tool({"format", config, "-o", written.string()}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(readFile(written), kConfigFormatted);

  const fs::path kept = dir / "kept.xml";
  writeFile(kept, "old content\n");
  writeFile(dir / "notes.txt", "not xml\n");
  struct Case {
    const char *what;
    std::vector<std::string> args;
    RunOptions how;
  };
  const Case failures[] = {
      {"refused document", {"format", (dir / "notes.txt").string(), "-o", kept.string()}, {}},
      {"name not found", {"get", config, "Fan", "-o", kept.string()}, {}},
      {"write cut short", {"format", config, "-o", kept.string()}, withFileSizeLimit(100)},
      {"listing cut short", {"dump", config, "-o", kept.string()}, withFileSizeLimit(100)},
  };
  for (const Case &c : failures) {
    SCOPED_TRACE(c.what);
    result = run(tool(c.args), c.how);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(readFile(kept), "old content\n");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"kept.xml", "notes.txt", "written.xml"}));
  }
  result = run(tool({"format", config, "-o", (dir / "no-folder" / "x.xml").string()}));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot write " + (dir / "no-folder" / "x.xml").string()), std::string::npos);

  // A listing written to a file is the one shown on standard output.
  const fs::path listing = dir / "listing.txt";
  EXPECT_EQ(run(tool({"dump", config, "-o", listing.string()})).status, 0);
  EXPECT_EQ(readFile(listing), run(tool({"dump", config})).out);
}

TEST_F(InstalledTool, WideOutputIsUtf32InFilesAndUtf8OnScreen) {
  const fs::path wide = scratch / "strings-utf32.xml";
  ASSERT_EQ(run(tool({"convert", sample("strings-utf16.xml"), "--to", "wchar", "-o", wide.string()})).status, 0);
  const std::string bytes = readFile(wide);
  EXPECT_TRUE(bytes.starts_with("\xFF\xFE\0\0<\0\0\0?\0\0\0x\0\0\0"sv));
  EXPECT_EQ(bytes.size() % 4, 0u);
  // Read back as wide text, it is the same document.
  const Result again = run(tool({"--encoding", "wchar", "format", wide.string()}));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, kWideDeclaration + kStringsUtf8);
}

// ---- Clients built against the installed package ----------------------------

TEST_F(InstalledPackage, ExampleBuildsWithPkgConfig) {
  const std::vector<std::string> environment = {"PKG_CONFIG_PATH=" + (kLibDir / "pkgconfig").string()};
  const Result flags = run({"pkg-config", "--cflags", "--libs", "kestxml"}, withEnvironment(environment));
  ASSERT_EQ(flags.status, 0) << flags.err;
  EXPECT_EQ(run({"pkg-config", "--modversion", "kestxml"}, withEnvironment(environment)).out, "1.0.0\n");

  const fs::path program = scratch / "print_indented";
  std::vector<std::string> compile = {KESTXML_C_COMPILER, "-std=c99", "-Wall", "-Wextra", "-Werror",
                                      std::string(KESTXML_SOURCE_DIR) + "/examples/print_indented.c",
                                      "-o", program.string(), "-Wl,-rpath," + kLibDir.string()};
  for (const auto &flag : words(flags.out + " " KESTXML_CLIENT_FLAGS)) compile.push_back(flag);
  const Result built = run(compile);
  ASSERT_EQ(built.status, 0) << built.err;

  const Result result = run({program.string(), sample("config.xml")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kConfigFormatted);
  const Result refused = run({program.string(), (kSamples / "missing.xml").string()});
  EXPECT_EQ(refused.status, 1);
}

TEST_F(InstalledPackage, ExampleBuildsWithFindPackage) {
  const fs::path build = scratch / "consumer";
  const Result configured = run({KESTXML_CMAKE, "-S", std::string(KESTXML_TEST_DIR) + "/consumer",
                                 "-B", build.string(), "-DCMAKE_PREFIX_PATH=" + kPrefix.string(),
                                 "-DCMAKE_C_COMPILER=" KESTXML_C_COMPILER,
                                 "-DCMAKE_C_FLAGS=" KESTXML_CLIENT_FLAGS,
                                 "-DEXAMPLE_SOURCE=" KESTXML_SOURCE_DIR "/examples/print_indented.c"});
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  const Result built = run({KESTXML_CMAKE, "--build", build.string()});
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  const Result result = run({(build / "print_indented").string(), sample("config.xml")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kConfigFormatted);
}

}  // namespace
