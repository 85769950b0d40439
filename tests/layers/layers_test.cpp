// The library's layers as src/README.md gives them, checked over every
// include of src/ and tools/: no room includes one above it or beside it,
// the tool reaches into src/ only where the list lets it, and no includes
// form a cycle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "include_rules.hpp"
#include "paths.hpp"

namespace kxtest::layers {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text, not an error; for the readme, the count of
// ranks in the first test then fails.
std::string slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The keys are relative to the root and use forward slashes on every platform, since check
// compares prefixes such as "src/". The public header folders are loaded as well, because an
// include from src/ that resolves to none of the files is reported as broken. A missing folder
// makes the iterator throw.
std::map<std::string, std::string> projectFiles() {
  const fs::path root = sourceDir();
  std::map<std::string, std::string> files;
  for (const char *tree : {"src", "tools", "include", "platform/include"})
    for (const auto &entry : fs::recursive_directory_iterator(root / tree)) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() &&
          (extension == ".hpp" || extension == ".cpp" || extension == ".h"))
        files[fs::relative(entry.path(), root).generic_string()] = slurp(entry.path());
    }
  return files;
}

// Read once and shared by the tests that look at the real tree.
const Order &projectOrder() {
  static const Order order = readOrder(slurp(fs::path(sourceDir()) / "src/README.md"));
  return order;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  return text;
}

TEST(Layers, ReadmeGivesEveryRoomOfTheLibraryARank) {
  const Order &order = projectOrder();
  // This must be an ASSERT: front() and back() below are undefined on an empty list. A rank added
  // to the readme needs this number changed with it.
  ASSERT_EQ(order.ranks.size(), 6u);
  EXPECT_EQ(order.ranks.front(), std::set<std::string>{"base"});
  EXPECT_EQ(order.ranks.back(), std::set<std::string>{"abi"});
  // The inner parentheses keep the macro from splitting its arguments at the commas between the
  // braces.
  EXPECT_EQ(order.toolRooms, (std::set<std::string>{"base", "text", "parse"}));
  // Goes by the folders on disk, so a room without any source file needs a rank too, which check
  // would not notice.
  for (const auto &entry : fs::directory_iterator(fs::path(sourceDir()) / "src")) {
    if (!entry.is_directory()) continue;
    const std::string room = entry.path().filename().string();
    bool ranked = false;
    for (const auto &rank : order.ranks) ranked = ranked || rank.count(room);
    EXPECT_TRUE(ranked) << "src/" << room;
  }
}

TEST(Layers, EveryIncludeOfTheLibraryAndTheToolKeepsTheOrder) {
  // check returns all broken rules at once, and the failure message prints them one to a line.
  const std::vector<std::string> broken = check(projectOrder(), projectFiles());
  EXPECT_TRUE(broken.empty()) << joined(broken);
}

// The checker itself, on small trees that each break one rule.
TEST(Layers, CheckerFindsEachKindOfBrokenInclude) {
  // Gives base rank 0, text 1, tree and parse 2, abi 3. The tools line is no rank, and the
  // indented line under "## Other" must not count, hence four ranks.
  const Order order = readOrder(
      "# x\n\n## Layers\n\n    base\n    text\n    tree parse\n    abi\n\n"
      "    tools: base text parse\n\n## Other\n\n    ignored\n");
  ASSERT_EQ(order.ranks.size(), 4u);
  // Keeps every rule while using the ways an include may resolve: beside the file ("g.hpp"), in
  // its own tree, in include/, and from tools/ into src/. The angle-bracket include would be
  // reported as no file if it were read.
  const std::map<std::string, std::string> clean = {
      {"include/Api.h", ""},
      {"src/base/a.hpp", "#include <stdlib.h>\n"},
      {"src/text/b.hpp", "#include \"base/a.hpp\"\n#include \"Api.h\"\n"},
      {"src/tree/c.hpp", "#include \"text/b.hpp\"\n"},
      {"src/parse/d.hpp", "#include \"text/b.hpp\"\n"},
      {"src/abi/e.cpp", "#include \"tree/c.hpp\"\n#include \"parse/d.hpp\"\n"},
      {"tools/cli/f.cpp", "#include \"Api.h\"\n#include \"parse/d.hpp\"\n#include \"g.hpp\"\n"},
      {"tools/cli/g.hpp", ""},
  };
  // The base tree must give no line, so that what a case below reports comes from its change
  // alone.
  EXPECT_EQ(joined(check(order, clean)), "");

  // Each expected text is the whole output, newline included, so an additional report fails the
  // case as surely as a missing one.
  const struct {
    const char *what;
    std::map<std::string, std::string> changed;
    const char *expected;
  } cases[] = {
      {"a lower room includes a higher one",
       {{"src/base/h.hpp", "#include \"tree/c.hpp\"\n"}},
       "src/base/h.hpp includes src/tree/c.hpp: base may not use tree\n"},
      {"a room includes one of its rank",
       {{"src/tree/h.hpp", "#include \"parse/d.hpp\"\n"}},
       "src/tree/h.hpp includes src/parse/d.hpp: tree may not use parse\n"},
      {"the tool reaches into a room it may not",
       {{"tools/cli/h.cpp", "#include \"tree/c.hpp\"\n"}},
       "tools/cli/h.cpp includes src/tree/c.hpp: the tool may not use src/tree\n"},
      {"the tool reaches there by a relative path",
       {{"tools/cli/h.cpp", "#include \"../../src/abi/e.cpp\"\n"}},
       "tools/cli/h.cpp includes src/abi/e.cpp: the tool may not use src/abi\n"},
      {"an include names no file",
       {{"src/text/h.hpp", "#include \"text/gone.hpp\"\n"}},
       "src/text/h.hpp includes \"text/gone.hpp\", which is no file\n"},
      {"a room is not in the order",
       {{"src/extra/h.hpp", ""}},
       "src/extra is not in the layer order\n"},
      {"two files of one room include each other",
       {{"src/base/a.hpp", "#include \"base/h.hpp\"\n"},
        {"src/base/h.hpp", "#include \"base/a.hpp\"\n"}},
       "include cycle: src/base/a.hpp -> src/base/h.hpp -> src/base/a.hpp\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy keeps the cases apart. A changed path is added or replaces the file of that
    // name, as the last case does with src/base/a.hpp. There the walk enters from src/abi/e.cpp,
    // yet the reported cycle starts at src/base/a.hpp.
    std::map<std::string, std::string> files = clean;
    for (const auto &[path, text] : c.changed) files[path] = text;
    EXPECT_EQ(joined(check(order, files)), c.expected);
  }
}

}  // namespace
}  // namespace kxtest::layers
