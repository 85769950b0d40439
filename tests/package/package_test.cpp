// The Debian packages: what each holds and declares, and the tool and its
// completion run from the packages unpacked into a scratch root, with no
// LD_LIBRARY_PATH, as they run from /usr.
#include <map>

#include "completion.hpp"

namespace {

using namespace kx::installed;
using namespace std::literals;
using Lines = std::vector<std::string>;

// Each package lists its files under ./usr, so they are unpacked into the folder above the prefix.
const fs::path kRoot = kPrefix.parent_path();
const fs::path kDebs = fs::path(KESTXML_SCRATCH_DIR) / "debs";
const std::string kVersion = KESTXML_VERSION "-1";

// Empty text gives no lines and a final newline adds no empty one, so "a\nb\n" gives two. Callers
// that take element [0] rely on the command having printed something.
Lines lines(const std::string &text) {
  Lines all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// The check is EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that
// returns a value. After a failure the output is still returned, so the caller carries on with
// whatever was printed.
std::string stdoutOf(const std::vector<std::string> &argv, const RunOptions &how = {}) {
  const Result result = run(argv, how);
  EXPECT_EQ(result.status, 0) << argv[0] << ": " << result.err;
  return result.out;
}

// Packing happens once for the suite: SetUpTestSuite fills debs, from package name to .deb path,
// and the tests only read it and the unpacked root.
class DebianPackages : public ::testing::Test {
 protected:
  // cpack into a scratch folder, then every package unpacked into one root.
  static void SetUpTestSuite() {
    // With this set, the loader could find the libraries through the caller's environment, and the
    // tool would run even if the packages did not let it find its own.
    unsetenv("LD_LIBRARY_PATH");
    // A .deb left from an earlier run would be picked up by the loop below, and an old file in the
    // root could hide one that a package no longer holds.
    for (const auto &folder : {kDebs, kRoot, scratch}) fs::remove_all(folder);
    fs::create_directories(scratch);
    const Result packed = run({KESTXML_CPACK, "-G", "DEB", "--config",
                               KESTXML_BUILD_DIR "/CPackConfig.cmake", "-B", kDebs.string()});
    ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
    for (const auto &entry : fs::directory_iterator(kDebs)) {
      // cpack also leaves its working folder here.
      if (entry.path().extension() != ".deb") continue;
      const std::string deb = entry.path().string();
      // The key is read from the package itself, so the naming of the .deb files does not matter.
      debs[lines(stdoutOf({"dpkg-deb", "-f", deb, "Package"}))[0]] = deb;
      ASSERT_EQ(run({"dpkg-deb", "-x", deb, kRoot.string()}).status, 0);
    }
  }
  static std::string field(const std::string &package, const char *name) {
    const std::string value = stdoutOf({"dpkg-deb", "-f", debs.at(package), name});
    // Only newlines at the end go; those inside a long Description stay. For an empty value
    // find_last_not_of gives npos, and npos + 1 wraps to 0, which yields an empty string.
    return value.substr(0, value.find_last_not_of('\n') + 1);
  }
  static inline std::map<std::string, std::string> debs;
  static inline const fs::path scratch = fs::path(KESTXML_SCRATCH_DIR) / "scratch";
};

TEST_F(DebianPackages, EachHoldsItsOwnFiles) {
  // The multiarch folder, as under /usr.
  const std::string multiarch = KESTXML_MULTIARCH;
  const std::string lib = "./usr/" KESTXML_LIBDIR "/";
  if (!multiarch.empty()) {
    EXPECT_EQ(KESTXML_LIBDIR, "lib/" + multiarch);
  }
  // The lists are compared element by element with the sorted listing, so each must stay in byte
  // order of its paths: "KestXMLTargets-" comes before "KestXMLTargets." because '-' sorts before
  // '.'.
  const std::map<std::string, Lines> expected = {
      {"libkestxmldrv",
       {"-rw-r--r-- " + lib + "libKestXMLDrv.so", "-rw-r--r-- " + lib + "libuefilinux.so.1"}},
      {"libkestxmldrv-dev",
       {"-rw-r--r-- ./usr/include/KestXMLDrv.h", "-rw-r--r-- ./usr/include/uefilinux.h",
        "-rw-r--r-- " + lib + "cmake/KestXML/KestXMLConfig.cmake",
        "-rw-r--r-- " + lib + "cmake/KestXML/KestXMLConfigVersion.cmake",
        "-rw-r--r-- " + lib + "cmake/KestXML/KestXMLTargets-" KESTXML_CONFIG ".cmake",
        "-rw-r--r-- " + lib + "cmake/KestXML/KestXMLTargets.cmake",
        "lrwxrwxrwx " + lib + "libuefilinux.so -> libuefilinux.so.1",
        "-rw-r--r-- " + lib + "pkgconfig/kestxml.pc"}},
      {"kestxml",
       {"-rwxr-xr-x ./usr/bin/kestxml",
        "-rw-r--r-- ./usr/share/bash-completion/completions/kestxml",
        "-rw-r--r-- ./usr/share/man/man1/kestxml.1"}},
  };
  // Equal sizes, together with debs.at finding each expected name below, rule out an additional
  // package.
  ASSERT_EQ(debs.size(), expected.size());
  for (const auto &[package, files] : expected) {
    Lines held;
    for (const auto &entry : lines(stdoutOf({"dpkg-deb", "-c", debs.at(package)}))) {
      // "-rw-r--r-- root/root  1234 2026-12-25 20:00 ./usr/include/KestXMLDrv.h"
      const auto fields = words(entry);
      ASSERT_GE(fields.size(), 6u) << entry;
      EXPECT_EQ(fields[1], "root/root") << entry;
      if (fields[0].starts_with('d')) continue;
      std::string line = fields[0];
      // Fields 1 to 4 are owner, size, date and time, and are dropped. A link has three fields
      // from 5 on: its path, "->" and its target.
      for (std::size_t i = 5; i < fields.size(); ++i) line += " " + fields[i];
      held.push_back(line);
    }
    std::sort(held.begin(), held.end(), [](const std::string &a, const std::string &b) {
      // Skips the ten mode characters and the space, so the order is by path and not by
      // permissions.
      return a.substr(11) < b.substr(11);
    });
    EXPECT_EQ(held, files) << package;
  }
}

TEST_F(DebianPackages, ControlFieldsDeclareWhatEachNeeds) {
  const std::string architecture = lines(stdoutOf({"dpkg", "--print-architecture"}))[0];
  struct Package {
    const char *name, *section;
    // The space that ends "libc6 " keeps it from matching a package such as libc6-dev.
    Lines depends;  // each a prefix of one entry of Depends
    Lines never;
  };
  const std::string onLibrary = "libkestxmldrv (= " + kVersion + ")";
  const Package packages[] = {
      // The libraries need the C library only, never the C++ runtime.
      {"libkestxmldrv", "libs", {"libc6 "}, {"libstdc++", "libkestxmldrv"}},
      {"libkestxmldrv-dev", "libdevel", {onLibrary}, {}},
      {"kestxml", "text", {onLibrary, "libc6 ", "libstdc++6 "}, {}},
  };
  for (const auto &package : packages) {
    SCOPED_TRACE(package.name);
    EXPECT_EQ(field(package.name, "Package"), package.name);
    EXPECT_EQ(field(package.name, "Version"), kVersion);
    EXPECT_EQ(field(package.name, "Architecture"), architecture);
    EXPECT_EQ(field(package.name, "Section"), package.section);
    EXPECT_NE(field(package.name, "Maintainer"), "");
    EXPECT_TRUE(
        field(package.name, "Description").starts_with("XML parser and writer protocols\n "));
    const std::string depends = field(package.name, "Depends");
    std::vector<std::string> entries;
    // For "a (= 1), b" the first entry ends at 7 and the next begins at 9; there find gives npos,
    // min makes it the length 10, and at becomes 12, which ends the loop. An empty field gives no
    // entries.
    for (std::size_t at = 0; at < depends.size();) {
      const std::size_t end = std::min(depends.find(", ", at), depends.size());
      entries.push_back(depends.substr(at, end - at));
      at = end + 2;
    }
    for (const auto &needed : package.depends) {
      EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                              [&](const std::string &entry) { return entry.starts_with(needed); }))
          << needed << " not in " << depends;
    }
    for (const auto &unwanted : package.never) {
      // Searches the whole field, so "libstdc++" also catches libstdc++6.
      EXPECT_EQ(depends.find(unwanted), std::string::npos) << depends;
    }
  }
  // The loader's cache learns of the libraries when they are installed.
  EXPECT_NE(stdoutOf({"dpkg-deb", "-I", debs.at("libkestxmldrv"), "postinst"}).find("ldconfig"),
            std::string::npos);
}

TEST_F(DebianPackages, UnpackedToolRunsOnTheLibrariesBesideIt) {
  const Result formatted = run(tool({"format", sample("config.xml")}));
  EXPECT_EQ(formatted.status, 0) << formatted.err;
  EXPECT_EQ(formatted.out, kConfigFormatted);
  // Both libraries, the linked one and the loaded one, come from the root.
  const Result traced =
      run(tool({"format", sample("config.xml")}), withEnvironment({"LD_DEBUG=libs"}));
  // Both sides are resolved before they are compared, so a symbolic link or ".." in either path
  // does not matter.
  const fs::path root = fs::canonical(kRoot);
  for (const char *library : {"libuefilinux.so.1", "libKestXMLDrv.so"}) {
    std::string found;
    for (const auto &line : lines(traced.err)) {
      const std::size_t init = line.find("calling init: ");
      // The loader's trace names each library by the path it was loaded from, right after the 14
      // characters of "calling init: ".
      if (init != line.npos && line.ends_with(library)) found = line.substr(init + 14);
    }
    ASSERT_NE(found, "") << library << " not loaded:\n" << traced.err;
    // The added "/" keeps a neighbouring folder whose name merely begins like the root's from
    // matching.
    EXPECT_TRUE(fs::weakly_canonical(found).string().starts_with(root.string() + "/"))
        << library << " from '" << found << "'";
  }
  // The development package's pkg-config file points into the root too.
  const auto pkgConfig = withEnvironment({"PKG_CONFIG_PATH=" + (kLibDir / "pkgconfig").string()});
  const auto variable = [&](const char *name) {
    return fs::path(lines(stdoutOf({"pkg-config", "--variable", name, "kestxml"}, pkgConfig))[0]);
  };
  // Compares the folders themselves, so the .pc file may spell the path differently.
  EXPECT_TRUE(fs::equivalent(variable("libdir"), kLibDir));
  EXPECT_TRUE(fs::equivalent(variable("includedir"), kPrefix / "include"));
}

TEST_F(DebianPackages, CompletionRunsFromTheRoot) {
  const fs::path script = kPrefix / "share/bash-completion/completions/kestxml";
  const auto complete = [&](const std::vector<std::string> &words) {
    // The qualified name is needed: a plain complete would mean the lambda being defined here.
    return kx::installed::complete(script, kTool.parent_path(), scratch, words);
  };
  EXPECT_EQ(complete({"kestxml", "ch"}), std::vector<std::string>{"check"});
  EXPECT_EQ(complete({"kestxml", "--v"}), (std::vector<std::string>{"--v1", "--var", "--version"}));
  EXPECT_EQ(complete({"kestxml", "get", sample("config.xml"), "//Di"}),
            std::vector<std::string>{"//Dimm"});
}

}  // namespace
