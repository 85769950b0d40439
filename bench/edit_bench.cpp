// Whole kestxml edit commands against xmlstarlet's, side by side in one run:
// one attribute set on a 20 MB document of items and on a document of a
// million empty elements, and a ten-action edit against a single action.
// Each command runs as a user runs it (a child process reading the file and
// writing its result to a file), once to warm the file cache and then
// several times; the table shows the median wall time and the largest peak
// resident memory (ru_maxrss of the child). The targets are checked at the
// end and the missed ones listed.
//
//   edit_bench [RUNS]      (default 7)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "whole_commands.hpp"

namespace {

using namespace kx::bench;
namespace fs = std::filesystem;

std::string emptyElementsDocument(int elements) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"0\">\n";
  for (int i = 0; i < elements; ++i) text += "<e/>\n";
  return text + "</r>\n";
}

}  // namespace

int main(int argc, char **argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string tool = KESTXML_TOOL;
  const bool haveXmlstarlet = onPath("xmlstarlet");

  std::string pattern = (fs::temp_directory_path() / "kestxml-edit-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const Bench bench(pattern, runs);
  const fs::path items = bench.scratch() / "items.xml", empty = bench.scratch() / "empty.xml";
  writeFile(items, itemsDocument(100000));
  writeFile(empty, emptyElementsDocument(1000000));
  const std::string out = (bench.scratch() / "out.xml").string();
  std::printf("edit commands, median of %d warm runs, peak RSS of the child\n", runs);
  std::printf("items.xml %.1f MB, empty.xml %.1f MB\n\n", double(fs::file_size(items)) / 1e6,
              double(fs::file_size(empty)) / 1e6);
  std::printf("%-44s %-24s   %-24s   speedup\n", "", "kestxml", "xmlstarlet ed");

  struct Case {
    const char *label;
    fs::path file;
    std::string path, value;
  };
  const Case cases[] = {
      {"set one attribute, 20 MB of items", items, "/catalog/item[50000]/@kind", "changed"},
      {"set one attribute, 1,000,000 empty elements", empty, "/r/@v", "1"},
  };
  std::vector<Row> rows;
  for (const Case &c : cases) {
    std::vector<std::vector<std::string>> commands = {
        {tool, "set", c.file.string(), c.path, c.value, "-o", out}};
    if (haveXmlstarlet)
      commands.push_back({"xmlstarlet", "ed", "-u", c.path, "-v", c.value, c.file});
    const std::vector<Measure> measures = bench.measure(commands);
    Row row{c.label, measures[0], haveXmlstarlet ? measures[1] : Measure{}, haveXmlstarlet};
    printRow(row);
    rows.push_back(row);
  }

  // Ten actions in one call against one: the edit command reads and proves
  // once, so ten actions should cost little more than one.
  std::vector<std::string> one = {tool, "edit", items.string()}, ten = one;
  for (int i = 1; i <= 10; ++i) {
    std::vector<std::string> action = {
        "--set", "/catalog/item[" + std::to_string(i * 9000) + "]/@flag", "g" + std::to_string(i)};
    ten.insert(ten.end(), action.begin(), action.end());
    if (i == 1) one.insert(one.end(), action.begin(), action.end());
  }
  for (auto *argv : {&one, &ten}) argv->insert(argv->end(), {"-o", out});
  const fs::path probe = bench.scratch() / "probe.xml";
  writeFile(probe, "<?xml version=\"1.0\"?>\n<r a=\"1\"/>\n");
  const bool haveEdit = runOnce({tool, "edit", probe.string(), "--set", "/r/@a", "2"},
                                bench.scratch() / "probe.out", bench.scratch() / "probe.err")
                            .status == 0;
  Measure edit1, edit10;
  if (haveEdit) {
    const std::vector<Measure> measures = bench.measure({one, ten});
    edit1 = measures[0], edit10 = measures[1];
    printRow({"edit, 1 action, 20 MB of items", edit1, {}, false});
    printRow({"edit, 10 actions, 20 MB of items", edit10, {}, false});
  } else {
    std::printf("%-44s skipped: this kestxml has no edit command\n", "edit, 10 actions vs 1");
  }

  std::printf("\n");
  Targets targets;
  checkAgainstXmlstarlet(targets, rows, 1.5, haveXmlstarlet);
  if (haveEdit)
    targets.check(edit1.ok && edit10.ok && edit10.seconds <= 1.5 * edit1.seconds,
                  "edit: 10 actions <= 1.5x one action (" + figure(edit10.seconds, "s") + " vs " +
                      figure(edit1.seconds, "s") + ")");
  else
    std::printf("  (edit: 10 actions <= 1.5x one action: not checked, no edit command)\n");
  targets.summary();
  fs::remove_all(bench.scratch());
  return 0;
}
