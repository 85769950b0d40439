// XPath with get, against xmlstarlet sel, side by side in one run: an
// element found by an attribute and a count, on the 20 MB document of
// 100,000 items, as whole commands (time and peak memory); then the
// engine's cost on documents of n and 10 n groups, for the paths that must
// stay linear: //a//b, the following and preceding axes, the sibling and
// ancestor axes. The targets are checked at the end and the missed ones
// listed.
//
//   query_bench [RUNS]      (default 7)
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "whole_commands.hpp"
#include "xpath/expression.hpp"

namespace {

using namespace kx::bench;
namespace fs = std::filesystem;
namespace xpath = kx::tool::xpath;

// A document held in one array of 16-byte records, as a navigator of
// records holds one, so that a path reads every node's record.
class FlatDocument : public xpath::Navigator {
 public:
  explicit FlatDocument(std::size_t nodes) {
    nodes_.reserve(nodes);
    add(xpath::NodeKind::Document, 0);
  }
  void open(std::uint8_t name) {
    const std::uint32_t element = add(xpath::NodeKind::Element, name);
    opened_.push_back(element);
    lastChild_.push_back(xpath::kNoNode);
  }
  void close() {
    nodes_[opened_.back()].end = size();
    opened_.pop_back();
    lastChild_.pop_back();
  }
  void text() { add(xpath::NodeKind::Text, 0); }
  void done() {
    while (!opened_.empty()) close();
    nodes_[0].end = size();
  }

  std::uint32_t size() const override { return static_cast<std::uint32_t>(nodes_.size()); }
  xpath::NodeKind kind(std::uint32_t node) const override { return nodes_[node].kind; }
  std::uint32_t parent(std::uint32_t node) const override { return nodes_[node].parent; }
  std::uint32_t end(std::uint32_t node) const override { return nodes_[node].end; }
  std::uint32_t previousSibling(std::uint32_t node) const override { return nodes_[node].previous; }
  std::string_view localName(std::uint32_t node) const override {
    return kind(node) == xpath::NodeKind::Element ? kNames[nodes_[node].name] : std::string_view();
  }
  std::string_view qualifiedName(std::uint32_t node) const override { return localName(node); }
  std::string_view namespaceUri(std::uint32_t) const override { return {}; }
  std::string_view value(std::uint32_t node) const override {
    return kind(node) == xpath::NodeKind::Text ? "t" : "";
  }
  std::span<const xpath::Declaration> declarations(std::uint32_t) const override { return {}; }

  static constexpr std::string_view kNames[] = {"r", "g", "a", "b", "c"};
  std::size_t bytes() const { return nodes_.size() * sizeof(Record); }

 private:
  struct Record {
    xpath::NodeKind kind;
    std::uint8_t name;
    std::uint32_t parent, end, previous;
  };

  std::uint32_t add(xpath::NodeKind kind, std::uint8_t name) {
    const std::uint32_t index = size();
    const bool top = opened_.empty();
    nodes_.push_back({kind, name, top ? xpath::kNoNode : opened_.back(), index + 1,
                      top ? xpath::kNoNode : lastChild_.back()});
    if (!top) lastChild_.back() = index;
    return index;
  }

  std::vector<Record> nodes_;
  std::vector<std::uint32_t> opened_, lastChild_;
};

// groups of <g><a><a><b/>t</a><b/></a><c/><b/></g>: nested names, siblings
// and texts, eight nodes a group.
FlatDocument groups(std::uint32_t count) {
  enum : std::uint8_t { R, G, A, B, C };
  FlatDocument doc(2 + std::size_t{8} * count);
  doc.open(R);
  for (std::uint32_t i = 0; i < count; ++i) {
    doc.open(G), doc.open(A), doc.open(A), doc.open(B), doc.close(), doc.text(), doc.close();
    doc.open(B), doc.close(), doc.close(), doc.open(C), doc.close(), doc.open(B), doc.close();
    doc.close();
  }
  doc.done();
  return doc;
}

long pageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// The time this thread has run, so that the time another process holds
// the CPU is not counted.
double runningSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Seconds per evaluation, over a batch of evaluations timed as one.
double perEvaluation(const xpath::Expression &expression, const xpath::Navigator &doc, int batch) {
  const double start = runningSeconds();
  for (int i = 0; i < batch; ++i) {
    if (expression.evaluate(doc).type() != xpath::Type::Number) std::abort();
  }
  return (runningSeconds() - start) / batch;
}

using Ratios = std::vector<std::pair<std::string, double>>;

// For each path, t(n) and t(10 n), per node and as a ratio. A round times
// a batch of evaluations of each size lasting about `span` seconds, ten
// times as many of n as of 10 n: alternating, and as long as each other,
// the two sizes meet the same disturbances. A trial takes the best of
// `rounds` rounds for each size; the figures are the trial of the median
// ratio among `trials`, with the least and greatest ratio beside it.
Ratios linearity(std::uint32_t n, int trials, int rounds, double span) {
  const FlatDocument small = groups(n), large = groups(10 * n);
  std::printf("n = %u groups (%u nodes, %.2f MB of records), %d trials of the best of %d rounds\n",
              n, small.size(), double(small.bytes()) / 1e6, trials, rounds);
  std::printf("%-40s %12s %12s %9s %9s %7s %13s %7s\n", "", "n", "10 n", "ns/node", "ns/node",
              "ratio", "trials", "faults");
  Ratios ratios;
  for (const char *text :
       {"count(//a//b)", "count(//c/following::b)", "count(//c/preceding::b)",
        "count(//a/following-sibling::*)", "count(//b/preceding-sibling::node())",
        "count(//b/ancestor::*)", "count(//g[c]/descendant::b)"}) {
    const xpath::Expression expression(text);
    // The warm-up, untimed, grows the heap that malloc then keeps.
    perEvaluation(expression, small, 1);
    const int batch = std::max(1, int(span / perEvaluation(expression, large, 1)));
    struct Trial {
      double t1 = 1e9, t10 = 1e9;
      double ratio() const { return t10 / t1; }
    };
    std::vector<Trial> done(static_cast<std::size_t>(trials));
    const long faults = pageFaults();
    for (Trial &trial : done) {
      for (int round = 0; round < rounds; ++round) {
        trial.t1 = std::min(trial.t1, perEvaluation(expression, small, 10 * batch));
        trial.t10 = std::min(trial.t10, perEvaluation(expression, large, batch));
      }
    }
    std::sort(done.begin(), done.end(),
              [](const Trial &a, const Trial &b) { return a.ratio() < b.ratio(); });
    const Trial &median = done[done.size() / 2];
    std::printf("%-40s %9.3f ms %9.3f ms %9.2f %9.2f %7.2f %6.2f-%-6.2f %7ld\n", text,
                median.t1 * 1e3, median.t10 * 1e3, median.t1 * 1e9 / small.size(),
                median.t10 * 1e9 / large.size(), median.ratio(), done.front().ratio(),
                done.back().ratio(), pageFaults() - faults);
    ratios.emplace_back(text, median.ratio());
  }
  return ratios;
}

// The engine alone on n and 10 n groups, for the paths that must stay
// linear; the ratios of the documents that a core's own cache holds are the
// ones checked. Kept out of the figures: other processes' turns on the CPU,
// so the time is the evaluating thread's own; a move to another CPU (on a
// shared machine they can differ in speed by half or more), so the process
// stays on the one it starts on; page faults of the result sets' first use,
// so malloc keeps what it is given (the timed rounds' faults are shown:
// none); one size held by the caches and not the other, so both lie within
// a core's own cache, where the memory the machine's other work shares
// cannot slow them. The same paths are then timed on documents beyond the
// caches, for their cost per node: their ratio moves with that other work.
Ratios engineAlone(int trials) {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  cpu_set_t before, here;
  sched_getaffinity(0, sizeof before, &before);
  CPU_ZERO(&here);
  CPU_SET(sched_getcpu(), &here);
  sched_setaffinity(0, sizeof here, &here);

  std::printf("\nengine alone, its thread's time, within a core's cache: ");
  const Ratios ratios = linearity(400, trials, 30, 0.002);
  std::printf("\nengine alone, beyond the caches: ");
  linearity(300000, 3, 2, 0.5);
  sched_setaffinity(0, sizeof before, &before);
  return ratios;
}

}  // namespace

int main(int argc, char **argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string tool = KESTXML_TOOL;
  const bool haveXmlstarlet = onPath("xmlstarlet");
  std::string pattern = (fs::temp_directory_path() / "kestxml-query-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const Bench bench(pattern, runs);
  const fs::path items = bench.scratch() / "items.xml";
  writeFile(items, itemsDocument(100000));
  std::printf("get against xmlstarlet sel, median of %d warm runs, peak RSS of the child\n", runs);
  std::printf("items.xml %.1f MB\n\n", double(fs::file_size(items)) / 1e6);
  std::printf("%-44s %-24s   %-24s   speedup\n", "", "kestxml get", "xmlstarlet sel");

  struct Case {
    const char *label;
    std::string expression;
    std::vector<std::string> theirs;  // xmlstarlet's template
  };
  const Case cases[] = {
      {"//item[@id='99999']/name",
       "//item[@id='99999']/name",
       {"-t", "-c", "//item[@id='99999']/name", "-n"}},
      {"count(//item)", "count(//item)", {"-t", "-v", "count(//item)", "-n"}},
  };
  std::vector<Row> rows;
  for (const Case &c : cases) {
    std::vector<std::vector<std::string>> commands = {{tool, "get", items.string(), c.expression}};
    if (haveXmlstarlet) {
      std::vector<std::string> theirs = {"xmlstarlet", "sel"};
      theirs.insert(theirs.end(), c.theirs.begin(), c.theirs.end());
      theirs.push_back(items.string());
      commands.push_back(theirs);
    }
    const std::vector<Measure> measures = bench.measure(commands);
    Row row{c.label, measures[0], haveXmlstarlet ? measures[1] : Measure{}};
    printRow(row);
    rows.push_back(row);
  }

  const Ratios ratios = engineAlone(runs);

  std::printf("\n");
  Targets targets;
  checkAgainstXmlstarlet(targets, rows, 3, haveXmlstarlet);
  for (const auto &[text, ratio] : ratios)
    targets.check(ratio <= 11, text + ": t(10 n) / t(n) <= 11 (" + figure(ratio, "") + ")");
  targets.summary();
  fs::remove_all(bench.scratch());
  return 0;
}
