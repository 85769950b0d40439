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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Measure {
  double seconds = 0;  // median wall time
  long rssKiB = 0;     // largest peak resident set of the child
  bool ok = false;     // every run exited 0
};

// Runs argv once with standard output sent to out (and standard error kept
// apart, so a failure can be shown); returns the exit status, the wall time
// and the child's own peak resident set.
struct Run {
  int status = -1;
  double seconds = 0;
  long rssKiB = 0;
};

Run runOnce(const std::vector<std::string> &argv, const fs::path &out, const fs::path &err) {
  std::fflush(stdout);  // the child must not write the parent's pending output again
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    std::vector<char *> args;
    for (const auto &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  Run run;
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.rssKiB = usage.ru_maxrss;
  return run;
}

void showFailure(const std::vector<std::string> &argv, int status, const fs::path &err) {
  std::printf("  failed (exit %d): %s %s\n", status, argv[0].c_str(), argv[1].c_str());
  std::ifstream in(err);
  std::string line;
  for (int shown = 0; shown < 3 && std::getline(in, line); ++shown)
    std::printf("    %s\n", line.c_str());
}

class Bench {
 public:
  Bench(fs::path scratch, int runs) : scratch_(std::move(scratch)), runs_(runs) {}

  // One warm-up round, then runs_ timed ones; the commands take turns in each
  // round, so a change in the machine's load falls on all of them alike.
  std::vector<Measure> measure(const std::vector<std::vector<std::string>> &commands) const {
    const fs::path out = scratch_ / "out.xml", err = scratch_ / "err.txt";
    std::vector<Measure> measures(commands.size());
    std::vector<std::vector<double>> times(commands.size());
    std::vector<bool> failed(commands.size());
    for (int round = 0; round <= runs_; ++round) {
      for (size_t c = 0; c < commands.size(); ++c) {
        if (failed[c]) continue;
        const Run run = runOnce(commands[c], out, err);
        if (run.status != 0) {
          failed[c] = true;
          showFailure(commands[c], run.status, err);
        } else if (round > 0) {
          times[c].push_back(run.seconds);
          measures[c].rssKiB = std::max(measures[c].rssKiB, run.rssKiB);
        }
      }
    }
    for (size_t c = 0; c < commands.size(); ++c) {
      if (failed[c]) continue;
      std::sort(times[c].begin(), times[c].end());
      measures[c].seconds = times[c][times[c].size() / 2];
      measures[c].ok = true;
    }
    return measures;
  }

  const fs::path &scratch() const { return scratch_; }

 private:
  fs::path scratch_;
  int runs_;
};

void writeFile(const fs::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

// About 20 MB: items with three attributes and three children each.
std::string itemsDocument(int items) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n";
  for (int i = 1; i <= items; ++i) {
    const std::string n = std::to_string(i);
    text += "  <item id=\"" + n + "\" kind=\"k" + std::to_string(i % 7) + "\" flag=\"f\">\n" +
            "    <name>Item number " + n + " of the catalog</name>\n" + "    <price>" +
            std::to_string(i % 1000) + "." + std::to_string(i % 100) + "</price>\n" +
            "    <note>A short note on item " + n +
            " that makes the document about twenty megabytes</note>\n" + "  </item>\n";
  }
  return text + "</catalog>\n";
}

std::string emptyElementsDocument(int elements) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"0\">\n";
  for (int i = 0; i < elements; ++i) text += "<e/>\n";
  return text + "</r>\n";
}

struct Row {
  std::string label;
  Measure ours, theirs;
  bool compared = true;  // a row of ours alone leaves the peer's cells empty
};

void printRow(const Row &row) {
  auto cell = [](const Measure &m) {
    char s[48];
    if (!m.ok) return std::string("          failed        ");
    std::snprintf(s, sizeof s, "%8.3f s %9.1f MB", m.seconds, double(m.rssKiB) / 1024.0);
    return std::string(s);
  };
  std::printf("%-44s %s   %s", row.label.c_str(), cell(row.ours).c_str(),
              row.compared ? cell(row.theirs).c_str() : std::string(24, ' ').c_str());
  if (row.ours.ok && row.theirs.ok && row.ours.seconds > 0)
    std::printf("   %5.2fx", row.theirs.seconds / row.ours.seconds);
  std::printf("\n");
}

class Targets {
 public:
  void check(bool met, const std::string &what) {
    std::printf("  %-6s %s\n", met ? "met" : "MISSED", what.c_str());
    if (met)
      ++met_;
    else
      missed_.push_back(what);
  }
  void summary() const {
    std::printf("\nTARGETS  %d met, %zu missed:\n", met_, missed_.size());
    for (const std::string &line : missed_) std::printf("  %s\n", line.c_str());
  }

 private:
  int met_ = 0;
  std::vector<std::string> missed_;
};

std::string figure(double value, const char *unit) {
  char s[32];
  std::snprintf(s, sizeof s, "%.3f %s", value, unit);
  return s;
}

bool onPath(const char *program) {
  const char *path = std::getenv("PATH");
  if (!path) return false;
  std::string folders = path;
  for (size_t from = 0; from <= folders.size();) {
    size_t to = folders.find(':', from);
    if (to == std::string::npos) to = folders.size();
    const fs::path candidate = fs::path(folders.substr(from, to - from)) / program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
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
  if (!haveXmlstarlet) std::printf("  xmlstarlet is not installed: no comparison\n");
  for (const Row &row : rows) {
    if (!haveXmlstarlet) break;
    if (!row.ours.ok || !row.theirs.ok) {
      targets.check(false, row.label + ": a command failed");
      continue;
    }
    targets.check(row.theirs.seconds >= 1.5 * row.ours.seconds,
                  row.label + ": >= 1.5x as fast as xmlstarlet (" + figure(row.ours.seconds, "s") +
                      " vs " + figure(row.theirs.seconds, "s") + ")");
    targets.check(row.ours.rssKiB <= row.theirs.rssKiB,
                  row.label + ": peak RSS <= xmlstarlet's (" +
                      figure(double(row.ours.rssKiB) / 1024.0, "MB") + " vs " +
                      figure(double(row.theirs.rssKiB) / 1024.0, "MB") + ")");
  }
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
