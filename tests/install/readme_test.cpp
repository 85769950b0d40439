// Every example of the README's tool section, run as written against the
// installed tool, so that none can go stale.
#include <regex>

#include "harness.hpp"

namespace {

using namespace kx::installed;
using namespace std::literals;

class InstalledReadme : public Installed {};

struct Example {
  std::string command;
  std::optional<std::string> prints;  // from a trailing "# prints X"
};

// The command lines of the tool section: indented lines that run kestxml,
// but for the synopsis.
std::vector<Example> toolExamples() {
  const std::string readme = readFile(fs::path(KESTXML_SOURCE_DIR) / "README.md");
  const std::size_t start = readme.find("\n## The `kestxml` tool");
  const std::size_t end = readme.find("\n## ", start + 1);
  std::istringstream section(readme.substr(start, end - start));
  const std::regex comment(R"(\s{2,}#\s*(.*)$)");
  std::vector<Example> examples;
  for (std::string line; std::getline(section, line);) {
    if (!line.starts_with("    kestxml ") || line.find("[options]") != line.npos)
      continue;  // not the synopsis
    Example example;
    std::smatch match;
    if (std::regex_search(line, match, comment)) {
      const std::string note = match[1];
      if (note.starts_with("prints ")) example.prints = note.substr(7) + "\n";
      line = match.prefix();
    }
    example.command = line.substr(4);
    examples.push_back(example);
  }
  return examples;
}

TEST_F(InstalledReadme, ToolExamplesRunAsWritten) {
  const std::vector<Example> examples = toolExamples();
  ASSERT_FALSE(examples.empty());
  // The examples name the samples from the top of the source tree and write
  // their files beside them: here, a scratch folder.
  const fs::path dir = scratch / "readme";
  fs::create_directories(dir);
  fs::create_directory_symlink(kSamples, dir / "samples");
  const std::string path = "PATH=" + (kPrefix / KESTXML_BINDIR).string() + ":" + getenv("PATH");
  for (const Example &example : examples) {
    SCOPED_TRACE(example.command);
    const Result result = run({"/bin/sh", "-c", "cd \"$0\" && " + example.command, dir.string()},
                              withEnvironment({path}));
    EXPECT_EQ(result.status, 0) << result.err;
    if (example.prints) {
      EXPECT_EQ(result.out, *example.prints);
    }
  }
}

}  // namespace
