// The installed bash completion: commands, options and their values, file
// names and the element paths of the FILE on the line, all from the tool.
#include "completion.hpp"

namespace {

using namespace kx::installed;
using namespace std::literals;
using Words = std::vector<std::string>;

class InstalledCompletion : public Installed {
 protected:
  static Words complete(const Words &words) {
    return kx::installed::complete(kPrefix / "share/bash-completion/completions/kestxml",
                                   kTool.parent_path(), scratch, words);
  }
};

TEST_F(InstalledCompletion, OffersWhatTheLineAsksFor) {
  fs::copy_file(sample("config.xml"), scratch / "config.xml", fs::copy_options::overwrite_existing);
  fs::create_directories(scratch / "docs");
  writeFile(scratch / "docs/notes.xml", "<?xml version=\"1.0\"?><n/>");
  struct Case {
    Words line;
    Words offered;
  };
  const Case cases[] = {
      {{"kestxml", "g"}, {"get"}},
      {{"kestxml", "co"}, {"comment", "compact", "convert"}},
      {{"kestxml", "--en"}, {"--encoding"}},
      {{"kestxml", "--encoding", "u"}, {"utf8"}},
      // "--to=" as bash splits it; auto is no target.
      {{"kestxml", "--to", "=", ""}, {"char8", "utf8", "wchar"}},
      {{"kestxml", "--output", "=", "docs/n"}, {"docs/notes.xml"}},
      {{"kestxml", "format", "con"}, {"config.xml"}},
      {{"kestxml", "-o", "docs/n"}, {"docs/notes.xml"}},
      {{"kestxml", "get", "config.xml", "//Op"}, {"//Option"}},
      {{"kestxml", "get", "config.xml", "//Boot/"}, {"//Boot/FastBoot", "//Boot/Option"}},
      {{"kestxml", "get", "config.xml", "/PlatformConfig/M"},
       {"/PlatformConfig/Memory", "/PlatformConfig/Memory/Dimm"}},
      {{"kestxml", "add", "config.xml", "//Memory", "D"}, {"Dimm"}},
      // Option values and "--" are stepped over to find the command and FILE.
      {{"kestxml", "--library", "x.so", "-o", "out.xml", "get", "config.xml", "//T"}, {"//Tpm"}},
      {{"kestxml", "--", "get", "config.xml", "//Con"}, {"//Console"}},
      {{"kestxml", "--encoding", "=", "utf8", "get", "config.xml", "//Sec"},
       {"//SecureBoot", "//Security", "//Security/SecureBoot", "//Security/Tpm"}},
      // A value is the user's to type; a file that is not there has no names.
      {{"kestxml", "set", "config.xml", "//Boot/@timeout", ""}, {}},
      {{"kestxml", "get", "missing.xml", "//"}, {}},
  };
  for (const auto &[line, offered] : cases) {
    EXPECT_EQ(complete(line), offered) << testing::PrintToString(line);
  }
}

// Names come from the document, and the parser takes almost anything as one:
// a name the shell would act on is never offered (nor run), and a prefixed
// name completes across the ':' bash splits words at.
TEST_F(InstalledCompletion, NamesFromTheDocumentAreOfferedSafely) {
  writeFile(scratch / "hostile.xml",
            "<?xml version=\"1.0\"?>\n<r><a$(touch${IFS}ran)>x</a$(touch${IFS}ran)>"
            "<b`touch${IFS}ran`/><ns:item/><c;d/></r>\n");
  EXPECT_EQ(complete({"kestxml", "get", "hostile.xml", "//"}),
            (Words{"//ns:item", "//r", "//r/ns:item"}));
  EXPECT_EQ(complete({"kestxml", "get", "hostile.xml", "//ns", ":", "i"}), Words{"item"});
  EXPECT_FALSE(fs::exists(scratch / "ran"));
}

// Every option the listing offers is one the tool takes, so the listing read
// from the usage text cannot offer a misspelt or stale one.
TEST_F(InstalledCompletion, ListedOptionsAreTheToolsOwn) {
  const Result listing = run(tool({"--complete-words"}));
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::istringstream lines(listing.out);
  int options = 0, commands = 0;
  for (std::string kind, name, rest; lines >> kind >> name && std::getline(lines, rest);) {
    if (kind == "option") {
      ++options;
      const Result known = run(tool({"--help", name}));
      EXPECT_EQ(known.err.find("unknown option"), std::string::npos) << name << ": " << known.err;
    } else if (kind == "command") {
      ++commands;
      const Result known = run(tool({name}));
      EXPECT_EQ(known.err.find("unknown command"), std::string::npos) << name << ": " << known.err;
      EXPECT_TRUE(rest.starts_with(" FILE")) << name << rest;
    }
  }
  EXPECT_GE(options, 10);
  EXPECT_GE(commands, 11);
}

}  // namespace
