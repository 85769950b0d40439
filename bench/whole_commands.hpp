// Whole commands timed as a user runs them, side by side in one run: each
// a child process reading a file and writing its result to a file, once to
// warm the file cache and then several times; a measure is the median wall
// time and the largest peak resident memory (ru_maxrss of the child). With
// the 20 MB document of items the command benches share, a row printer and
// the list of targets met and missed.
#pragma once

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

namespace kx::bench {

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

inline Run runOnce(const std::vector<std::string> &argv, const fs::path &out, const fs::path &err) {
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

inline void showFailure(const std::vector<std::string> &argv, int status, const fs::path &err) {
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

inline void writeFile(const fs::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

// About 20 MB: items with three attributes and three children each.
inline std::string itemsDocument(int items) {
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

struct Row {
  std::string label;
  Measure ours, theirs;
  bool compared = true;  // a row of ours alone leaves the peer's cells empty
};

inline void printRow(const Row &row) {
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

inline std::string figure(double value, const char *unit) {
  char s[32];
  std::snprintf(s, sizeof s, "%.3f %s", value, unit);
  return s;
}

// Each row's targets against xmlstarlet: at least `speedup` times as fast,
// no more peak memory.
inline void checkAgainstXmlstarlet(Targets &targets, const std::vector<Row> &rows, double speedup,
                                   bool haveXmlstarlet) {
  if (!haveXmlstarlet) std::printf("  xmlstarlet is not installed: no comparison\n");
  char factor[16];
  std::snprintf(factor, sizeof factor, "%g", speedup);
  for (const Row &row : rows) {
    if (!haveXmlstarlet) break;
    if (!row.ours.ok || !row.theirs.ok) {
      targets.check(false, row.label + ": a command failed");
      continue;
    }
    targets.check(row.theirs.seconds >= speedup * row.ours.seconds,
                  row.label + ": >= " + factor + "x as fast as xmlstarlet (" +
                      figure(row.ours.seconds, "s") + " vs " + figure(row.theirs.seconds, "s") +
                      ")");
    targets.check(row.ours.rssKiB <= row.theirs.rssKiB,
                  row.label + ": peak RSS <= xmlstarlet's (" +
                      figure(double(row.ours.rssKiB) / 1024.0, "MB") + " vs " +
                      figure(double(row.theirs.rssKiB) / 1024.0, "MB") + ")");
  }
}

inline bool onPath(const char *program) {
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

}  // namespace kx::bench
