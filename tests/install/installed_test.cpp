// The installed package from the outside: the tool run as a user runs it,
// and clients built against the prefix with pkg-config and find_package.
#include "harness.hpp"

namespace {

using namespace kx::installed;
using namespace std::literals;

// Both fixtures add nothing to Installed and only split the tests in two: InstalledTool runs the
// installed kestxml itself, InstalledPackage builds a client against the prefix and runs that.
// Nearly every test takes the same path: it puts its inputs in scratch or takes a sample, starts a
// process with run, and compares the Result's status, out and err with expected text. Tables of
// cases are walked with EXPECT checks, so one bad case does not hide the rest, while ASSERT guards
// steps whose product a later step needs, such as a compiled library or program.
class InstalledTool : public Installed {};
class InstalledPackage : public Installed {};

// The text with the first `a` after which the first `b` is replaced, each once.
std::string replacedOnce(std::string text, std::string_view a, std::string_view aTo,
                         std::string_view b, std::string_view bTo) {
  // The text must hold `a`, and `b` somewhere after it. A failed find gives npos, and replace then
  // throws std::out_of_range, which ends the test instead of comparing against a wrong text.
  const std::size_t at = text.find(a);
  text.replace(at, a.size(), aTo);
  // The search starts behind the inserted text, so a `b` inside aTo is not taken. For the comment
  // case this makes "</Option>" the end tag of the element with id Disk0 and not that of a later
  // Option.
  const std::size_t then = text.find(b, at + aTo.size());
  text.replace(then, b.size(), bTo);
  return text;
}

// ---- The tool ---------------------------------------------------------------

TEST_F(InstalledTool, CommandsOnEverySample) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    // Standard error is compared for equality, so a case that leaves this out demands that the
    // command prints nothing there.
    std::string err = "";
  };
  // What a sample holds that the tree does not, named by every command that
  // writes the document.
  const auto dropped = [](const char *name, const char *what) {
    return "kestxml: " + sample(name) +
           ": not written back (the tree does not hold them): " + what + "\n";
  };
  // Expected only in the --v1 cases, whose output lacks kConfigProlog. The same file formatted or
  // compacted without --v1 keeps the prolog and must give no message.
  const std::string configDropped = dropped("config.xml", "1 comment");
  const std::string kLatin1Declaration = R"~(<?xml version="1.0" encoding="ISO-8859-1"?>)~";
  // The raw strings need the ~ delimiter because device values hold )" as in
  // Sata(0x0,0xFFFF,0x0)", which would end a plain raw string early. The note "lab -- only" is
  // expected as "lab - - only", since XML allows no "--" inside a comment. Narrowing reports the
  // same three characters in two ways: format names a line and column of the file (6:32), convert
  // names the node by its path (/Strings/String[4]). Options are placed before and after the
  // command, and with "=" or a space, so that each spelling is run.
  const Case cases[] = {
      // The prolog is kept; the tree holds everything inside the root.
      {{"format", sample("config.xml")}, kConfigFormatted},
      // 8-bit output keeps the declaration of the file's encoding.
      {{"--v1", "format", sample("config.xml")}, kUtf8Declaration + kConfigBody, configDropped},
      {{"compact", sample("config.xml")},
       kUtf8Declaration + kConfigProlog +
           R"~(<PlatformConfig revision="3" vendor="Kestrel Systems"><Boot timeout="5" default="Disk0">)~"
           R"~(<Option id="Disk0" device="PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)">Internal SSD</Option>)~"
           R"~(<Option id="Net0" device="PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x0)">PXE over IPv4</Option>)~"
           R"~(<FastBoot/></Boot><Security><SecureBoot enabled="true" mode="user"/><Tpm version="2.0" pcrBanks="sha256"/>)~"
           R"~(</Security><Console baud="115200" terminal="vt100">Serial port COM1</Console><Memory>)~"
           R"~(<Dimm slot="A1" size="16384"/><Dimm slot="B1" size="16384"/></Memory></PlatformConfig>)~"
           "\n"},
      {{"get", sample("config.xml"), "//Option"},
       R"~(<Option id="Disk0" device="PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)">Internal SSD</Option>)~"
       "\n"
       R"~(<Option id="Net0" device="PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x0)">PXE over IPv4</Option>)~"
       "\n"},
      {{"get", sample("config.xml"), "Boot", "timeout"}, "5\n"},
      {{"--v1", "get", sample("config.xml"), "Option", "device"},
       "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)\nPciRoot(0x0)/Pci(0x1C,0x0)/"
       "MAC(001122334455,0x0)\n"},
      {{"--encoding", "wchar", "get", sample("strings-utf16.xml"), "//String[1]"},
       R"~(<String id="STR_BOOT_MENU">Startmenü</String>)~"
       "\n"},
      // Commented out in place: the rest of the file stays as it is.
      {{"comment", sample("config.xml"), "//Option[1]", "lab -- only"},
       replacedOnce(readFile(sample("config.xml")), R"~(<Option id="Disk0")~",
                    R"~(<!-- lab - - only <Option id="Disk0")~", "</Option>", "</Option> -->")},
      {{"--v1", "comment", sample("config.xml"), "//Boot"},
       kUtf8Declaration + R"~(<PlatformConfig revision="3" vendor="Kestrel Systems">
    <!-- <Boot timeout="5" default="Disk0">
        <Option id="Disk0" device="PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)">Internal SSD</Option>
        <Option id="Net0" device="PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x0)">PXE over IPv4</Option>
        <FastBoot/>
    </Boot> -->
)~" + kConfigBody.substr(kConfigBody.find("    <Security>")),
       configDropped},
      {{"format", sample("firmware-notes.xml")},
       kUtf8Declaration +
           "\n<!DOCTYPE release [\n  <!ELEMENT release (component+)>\n]>\n"
           "<!-- Release notes for the flash image; the build server fills in the "
           "dates. -->\n" +
           R"~(<release version="2.14.0" date="2026-11-30">
    <component name="BootLoader">
        <change kind="fix">Keeps the boot order after a failed update</change>
        <script><![CDATA[if (retries < 3 && !locked) { flash("/fw/boot.bin"); }]]></script>
    </component>
    <component name="Setup">
        <change kind="feature">New page for the serial console</change>
    </component>
</release>
)~",
       "kestxml: " + sample("firmware-notes.xml") +
           ": not written back (the tree does not hold them inside the root): 1 comment\n"},
      {{"format", sample("strings-utf16.xml")}, kUtf8Declaration + kStringsUtf8},
      // Narrowed to 8-bit text only when asked, and then named.
      {{"--encoding", "char8", "format", sample("strings-utf16.xml"), "--lossy"},
       kLatin1Declaration + kStrings8Bit,
       "kestxml: 3 characters above U+00FF written as '?', the first U+65E5 '\xE6\x97\xA5' at " +
           sample("strings-utf16.xml") + ":6:32\n"},
      {{"--encoding=wchar", "format", sample("strings-utf16.xml")},
       kWideDeclaration + kStringsUtf8},
      {{"convert", sample("strings-utf16.xml"), "--to", "char8", "--lossy"},
       kLatin1Declaration + kStrings8Bit,
       "kestxml: 3 characters above U+00FF written as '?', the first U+65E5 '\xE6\x97\xA5' at " +
           sample("strings-utf16.xml") + ": the text of /Strings/String[4]\n"},
      {{"convert", "--to=wchar", sample("config.xml")},
       kWideDeclaration + kConfigProlog + kConfigBody},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result result = run(tool(c.args));
    EXPECT_EQ(result.status, 0);
    // Dropped comments and narrowed characters leave the status at 0, so this text is the only
    // sign of them that the test can check.
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, c.out);
  }
  // Standard input is a file like any other.
  const Result piped = run(tool({"format", "-"}), withInput(readFile(sample("config.xml"))));
  // The piped bytes are those of config.xml, so the result must equal that of the first case,
  // where the file is named.
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, kConfigFormatted);
}

TEST_F(InstalledTool, DumpListsTheTree) {
  const fs::path file = scratch / "dump.xml";
  // There is no white space between the elements, so X1 is the only text. The listing below
  // therefore has one Content line, and fan and name show that an element without text or without
  // attributes gets no line for it.
  writeFile(file,
            R"~(<?xml version="1.0"?><board id="7"><fan speed="high"/><name>X1</name></board>)~");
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
  // Every sample can be listed; the listing names its root first (a UTF-16
  // one, whose CJK text the 8-bit reading narrows, only when asked).
  for (const char *name : {"config.xml", "firmware-notes.xml", "strings-utf16.xml"}) {
    // --lossy is given for all three samples, although only the UTF-16 one needs it. The option
    // must therefore be accepted where nothing has to be narrowed.
    const Result listed = run(tool({"dump", sample(name), "--lossy"}));
    EXPECT_EQ(listed.status, 0) << name;
    EXPECT_TRUE(listed.out.starts_with("Name   : ")) << name;
  }
}

TEST_F(InstalledTool, ErrorsSayWhatWentWrong) {
  const fs::path dir = scratch / "errors";
  // Makes a directory that has the name of an XML file, for the "Is a directory" case. It also
  // creates dir itself, so it must come before the file helper writes there.
  fs::create_directories(dir / "folder.xml");
  const auto file = [&](const char *name, std::string_view bytes) {
    writeFile(dir / name, bytes);
    return (dir / name).string();
  };
  const std::string notXml = file("notes.txt", "firmware notes\n");
  // The single space before <?xml is the whole error, as the rest is a well-formed document.
  const std::string blank = file("blank.xml", " <?xml version=\"1.0\"?><a/>");
  const std::string openComment = file("open.xml", "<?xml version=\"1.0\"?><!-- <a/>");
  // A removal joins "<!" and "--" into an opener that is never closed.
  const std::string joinedComment =
      file("joined.xml", "<?xml version=\"1.0\"?><r>a<!<!--x-->--b</r>");
  // This file and the empty one both lack a root element but must be told apart: this one is said
  // to have nothing after the declaration, the other to be empty.
  const std::string declarationOnly = file("declaration.xml", "<?xml version=\"1.0\"?>\n");
  const std::string empty = file("empty.xml", "");
  // The sv suffix keeps all eight bytes; as a plain C string the text would end at the first zero,
  // after FF FE. Those two bytes alone also begin UTF-16, and it is the two zeros after them that
  // make the mark a UTF-32 one.
  const std::string utf32 = file("utf32.xml", "\xFF\xFE\0\0<\0\0\0"sv);
  const std::string config = sample("config.xml");

  struct Case {
    std::vector<std::string> args;
    int status;
    // Only a part of what is printed, looked for with find, so a case can leave out the path or
    // the wording around it.
    std::string message;
  };
  // Status 1 is for a command that was understood but failed on a file, a search or a library;
  // status 2 is for a command line that is itself wrong. A search given as element and attribute
  // is reported as the expression made from it, so Boot and delay give '//Boot/@delay', while Fan
  // alone is shown as typed. The two library cases differ in how far they get: none.so does not
  // exist, while libuefilinux.so.1 loads but lacks the entry.
  const Case cases[] = {
      {{"format", (dir / "missing.xml").string()},
       1,
       "cannot read " + (dir / "missing.xml").string() + ": No such file or directory"},
      {{"format", (dir / "folder.xml").string()},
       1,
       "cannot read " + (dir / "folder.xml").string() + ": Is a directory"},
      {{"format", notXml}, 1, notXml + ": no root element (EFI_INVALID_PARAMETER)"},
      {{"--v1", "compact", notXml}, 1, "no root element (EFI_INVALID_PARAMETER)"},
      {{"format", blank}, 1, "it must begin with <?xml, with nothing before it"},
      {{"format", openComment}, 1, "a comment is not closed"},
      {{"format", joinedComment}, 1, "a comment is not closed"},
      {{"format", declarationOnly}, 1, "no root element after the XML declaration"},
      // Commands that read the document as written refuse it in the same words.
      {{"get", openComment, "//r"}, 1, "a comment is not closed"},
      {{"set", declarationOnly, "/r/@a", "1"}, 1, "no root element after the XML declaration"},
      {{"format", empty}, 1, "the document is empty"},
      {{"--encoding", "utf8", "format", utf32},
       1,
       "the file is UTF-32: read it without --encoding, or with --encoding wchar"},
      {{"get", config, "Fan"}, 1, "nothing in " + config + " matches 'Fan'"},
      {{"get", config, "Boot", "delay"}, 1, "nothing in " + config + " matches '//Boot/@delay'"},
      {{"comment", config, "Fan"}, 1, "matches 'Fan'"},
      {{"--library", (dir / "none.so").string(), "format", config}, 1, "cannot load the library"},
      {{"--library", (kLibDir / "libuefilinux.so.1").string(), "format", config},
       1,
       "has no init entry kestXmlLinuxInit"},
      {{"format", config, "--indent"}, 2, "unknown option '--indent'"},
      {{"tidy", config}, 2, "unknown command 'tidy'"},
      {{}, 2, "no command given"},
      {{"format"}, 2, "format needs a FILE"},
      {{"get", config}, 2, "wrong number of arguments for get"},
      {{"--encoding", "latin1", "format", config},
       2,
       "--encoding takes auto, char8, utf8 or wchar, not 'latin1'"},
      {{"convert", config, "--to", "auto"}, 2, "--to takes char8, utf8 or wchar, not 'auto'"},
      {{"--max-output", "lots", "format", config}, 2, "--max-output takes a size such as"},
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
    // A failed command must leave standard output empty, so that a reader of a pipe never gets
    // part of a document.
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("kestxml: ")) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Compares two truth values, so it checks both ways: the pointer to --help must be there for
    // status 2 and must be absent for status 1.
    EXPECT_EQ(result.err.find("--help") != std::string::npos, c.status == 2) << result.err;
  }
  // Linux's /dev/full refuses each write for lack of space. With buffered output the error may
  // show only at the final flush, so the tool has to check that too before it returns 0.
  const Result full = run(tool({"format", config}), withStdout("/dev/full"));
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write standard output"), std::string::npos) << full.err;

  const Result help = run(tool({"--help"}));
  // Help that was asked for is a success and goes to standard output, unlike the hint after a
  // wrong command line.
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: kestxml")) << help.out;
  EXPECT_EQ(run(tool({"--version"})).out, "kestxml 1.0.0\n");
}

// Libraries that break the host's side of the contract in one way each.
TEST_F(InstalledTool, HostReportsRecordsItCannotUse) {
  struct Case {
    // Also the macro that fake_driver.c is compiled with, so one source yields all the libraries,
    // and it names the library file and the trace.
    const char *variant;
    std::string message;
  };
  const Case cases[] = {
      {"FAKE_UNREGISTERED", "the version-2 record is not in the protocol database"},
      {"FAKE_REFUSED",
       "the version-2 record is not in the protocol database (its init entry returned "
       "EFI_ABORTED)"},
      {"FAKE_EMPTY",
       "this library's version-2 record has no XMLParseDocv2 operation (its slot is empty)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.variant);
    // Each variant gets a file of its own, so no case can load the library built for another.
    const fs::path library = scratch / (std::string(c.variant) + ".so");
    std::vector<std::string> compile = {KESTXML_C_COMPILER,
                                        "-shared",
                                        "-fPIC",
                                        "-D"s + c.variant,
                                        "-I" + (kPrefix / "include").string(),
                                        std::string(KESTXML_TEST_DIR) + "/fake_driver.c",
                                        "-o",
                                        library.string(),
                                        "-L" + kLibDir.string(),
                                        "-luefilinux"};
    // The flags come as one string, but the compiler must get each as an argument of its own.
    for (const auto &flag : words(KESTXML_CLIENT_FLAGS)) compile.push_back(flag);
    const Result built = run(compile);
    // Without the library the run below would fail for another reason, so a failed build ends the
    // test here.
    ASSERT_EQ(built.status, 0) << built.err;
    const Result result =
        run(tool({"--library", library.string(), "format", sample("config.xml")}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // Compared whole, so the one line must be all that the tool prints, with no second message
    // from a later step.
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
  // The known old content lets the checks below tell an untouched file from one that was truncated
  // or partly written.
  writeFile(kept, "old content\n");
  writeFile(dir / "notes.txt", "not xml\n");
  struct Case {
    const char *what;
    std::vector<std::string> args;
    // Empty for the cases that fail by themselves; the others need a limit on file size to make
    // the write fail.
    RunOptions how;
  };
  // The first two fail before there is anything to write. The last two fail during the write, as
  // their output is longer than the limit of 100, and they cover both the document writer and the
  // listing.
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
    // The exact list shows that no temporary file stays behind. It includes written.xml from the
    // first run, and listing.txt is made only after this loop; a test that adds a file to dir
    // earlier must add it here too.
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"kept.xml", "notes.txt", "written.xml"}));
  }
  // The tool does not create missing folders, and its message must name the path the user gave.
  result = run(tool({"format", config, "-o", (dir / "no-folder" / "x.xml").string()}));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot write " + (dir / "no-folder" / "x.xml").string()),
            std::string::npos);

  // A listing written to a file is the one shown on standard output.
  const fs::path listing = dir / "listing.txt";
  EXPECT_EQ(run(tool({"dump", config, "-o", listing.string()})).status, 0);
  EXPECT_EQ(readFile(listing), run(tool({"dump", config})).out);
}

TEST_F(InstalledTool, WideOutputIsUtf32InFilesAndUtf8OnScreen) {
  const fs::path wide = scratch / "strings-utf32.xml";
  ASSERT_EQ(
      run(tool({"convert", sample("strings-utf16.xml"), "--to", "wchar", "-o", wide.string()}))
          .status,
      0);
  const std::string bytes = readFile(wide);
  // The byte order mark FF FE 00 00, then '<', '?' and 'x' in four bytes each, lowest byte first.
  // The sv suffix is needed because the zeros would end a plain C string.
  EXPECT_TRUE(bytes.starts_with("\xFF\xFE\0\0<\0\0\0?\0\0\0x\0\0\0"sv));
  // Each character takes four bytes, so any remainder would mean a character cut short or narrow
  // text mixed in.
  EXPECT_EQ(bytes.size() % 4, 0u);
  // Read back as wide text, it is the same document.
  const Result again = run(tool({"--encoding", "wchar", "format", wide.string()}));
  EXPECT_EQ(again.status, 0) << again.err;
  // The same text that formatting the UTF-16 sample with --encoding=wchar gives, so the way
  // through the UTF-32 file lost nothing. On standard output it is UTF-8 although the encoding
  // asked for is wchar.
  EXPECT_EQ(again.out, kWideDeclaration + kStringsUtf8);
}

// ---- Clients built against the installed package ----------------------------

TEST_F(InstalledPackage, ExampleBuildsWithPkgConfig) {
  // pkg-config searches this folder before its default ones, so the kestxml.pc of the prefix is
  // found ahead of one installed elsewhere on the machine.
  const std::vector<std::string> environment = {"PKG_CONFIG_PATH=" +
                                                (kLibDir / "pkgconfig").string()};
  const Result flags =
      run({"pkg-config", "--cflags", "--libs", "kestxml"}, withEnvironment(environment));
  // The output becomes part of the compiler's command line below, so the test cannot go on without
  // it.
  ASSERT_EQ(flags.status, 0) << flags.err;
  EXPECT_EQ(run({"pkg-config", "--modversion", "kestxml"}, withEnvironment(environment)).out,
            "1.0.0\n");

  const fs::path program = scratch / "print_indented";
  // -Werror makes any warning under strict C99 a failed build. The -rpath lets the program find
  // the shared library in the prefix when it runs, with no library path set in its environment.
  std::vector<std::string> compile = {
      KESTXML_C_COMPILER,
      "-std=c99",
      "-Wall",
      "-Wextra",
      "-Werror",
      std::string(KESTXML_SOURCE_DIR) + "/examples/print_indented.c",
      "-o",
      program.string(),
      "-Wl,-rpath," + kLibDir.string()};
  // The libraries are added after the source file, since a linker may skip a library named before
  // the code that uses it. The space literal joins onto the macro, which must therefore be a
  // string literal, and keeps its first flag apart from the last one of pkg-config.
  for (const auto &flag : words(flags.out + " " KESTXML_CLIENT_FLAGS)) compile.push_back(flag);
  const Result built = run(compile);
  ASSERT_EQ(built.status, 0) << built.err;

  const Result result = run({program.string(), sample("config.xml")});
  EXPECT_EQ(result.status, 0) << result.err;
  // The same text as the tool's --v1 format of this sample: the declaration and the body, without
  // the prolog.
  EXPECT_EQ(result.out, kUtf8Declaration + kConfigBody);
  const Result refused = run({program.string(), (kSamples / "missing.xml").string()});
  EXPECT_EQ(refused.status, 1);
}

TEST_F(InstalledPackage, ExampleBuildsWithFindPackage) {
  const fs::path build = scratch / "consumer";
  // Here the client flags stay one string, because CMAKE_C_FLAGS is a single value.
  // CMAKE_PREFIX_PATH is what lets find_package see the installed package, and the example source
  // is the one that the pkg-config test compiles.
  const Result configured =
      run({KESTXML_CMAKE, "-S", std::string(KESTXML_TEST_DIR) + "/consumer", "-B", build.string(),
           "-DCMAKE_PREFIX_PATH=" + kPrefix.string(), "-DCMAKE_C_COMPILER=" KESTXML_C_COMPILER,
           "-DCMAKE_C_FLAGS=" KESTXML_CLIENT_FLAGS,
           "-DEXAMPLE_SOURCE=" KESTXML_SOURCE_DIR "/examples/print_indented.c"});
  // Both streams are shown on failure because CMake spreads its messages over the two.
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
  const Result built = run({KESTXML_CMAKE, "--build", build.string()});
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  // The program is expected directly in the build folder, where single-configuration generators
  // such as Makefiles or Ninja put it; a generator with a folder per configuration would need
  // another path.
  const Result result = run({(build / "print_indented").string(), sample("config.xml")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kUtf8Declaration + kConfigBody);
}

}  // namespace
