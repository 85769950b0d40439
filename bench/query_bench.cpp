// XPath with get, against xmlstarlet sel, side by side in one run: an
// element found by an attribute and a count, on the 20 MB document of
// 100,000 items, as whole commands (time and peak memory); then the
// engine's cost on documents of n and 10 n groups, for the paths that must
// stay linear: //a//b, the following and preceding axes, the sibling and
// ancestor axes. The targets are checked at the end and the missed ones
// listed.
//
//   query_bench [RUNS]      (default 7)
#include <chrono>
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

// A document held in flat arrays, a few bytes a node, so that both sizes
// of the linear paths lie well beyond the caches.
class FlatDocument : public xpath::Navigator {
 public:
  FlatDocument() { add(xpath::NodeKind::Document, 0); }
  void open(std::uint8_t name) { opened_.push_back(add(xpath::NodeKind::Element, name)); }
  void close() {
    end_[opened_.back()] = size();
    opened_.pop_back();
  }
  void text() { add(xpath::NodeKind::Text, 0); }
  void done() {
    while (!opened_.empty()) close();
    end_[0] = size();
  }

  std::uint32_t size() const override { return static_cast<std::uint32_t>(kind_.size()); }
  xpath::NodeKind kind(std::uint32_t node) const override { return kind_[node]; }
  std::uint32_t parent(std::uint32_t node) const override { return parent_[node]; }
  std::uint32_t end(std::uint32_t node) const override { return end_[node]; }
  std::uint32_t previousSibling(std::uint32_t node) const override { return previous_[node]; }
  std::string_view localName(std::uint32_t node) const override {
    return kind_[node] == xpath::NodeKind::Element ? kNames[name_[node]] : std::string_view();
  }
  std::string_view qualifiedName(std::uint32_t node) const override { return localName(node); }
  std::string_view namespaceUri(std::uint32_t) const override { return {}; }
  std::string_view value(std::uint32_t node) const override {
    return kind_[node] == xpath::NodeKind::Text ? "t" : "";
  }
  std::span<const xpath::Declaration> declarations(std::uint32_t) const override { return {}; }

  static constexpr std::string_view kNames[] = {"r", "g", "a", "b", "c"};

 private:
  std::uint32_t add(xpath::NodeKind kind, std::uint8_t name) {
    const std::uint32_t index = size();
    const std::uint32_t up = opened_.empty() ? xpath::kNoNode : opened_.back();
    kind_.push_back(kind);
    name_.push_back(name);
    parent_.push_back(up);
    end_.push_back(index + 1);
    if (up != xpath::kNoNode && last_.size() <= up) last_.resize(up + 1, xpath::kNoNode);
    previous_.push_back(up == xpath::kNoNode ? xpath::kNoNode : last_[up]);
    if (up != xpath::kNoNode) last_[up] = index;
    return index;
  }

  std::vector<xpath::NodeKind> kind_;
  std::vector<std::uint8_t> name_;
  std::vector<std::uint32_t> parent_, end_, previous_, opened_, last_;
};

// groups of <g><a><a><b/>t</a><b/></a><c/><b/></g>: nested names, siblings
// and texts.
FlatDocument groups(int count) {
  enum : std::uint8_t { R, G, A, B, C };
  FlatDocument doc;
  doc.open(R);
  for (int i = 0; i < count; ++i) {
    doc.open(G), doc.open(A), doc.open(A), doc.open(B), doc.close(), doc.text(), doc.close();
    doc.open(B), doc.close(), doc.close(), doc.open(C), doc.close(), doc.open(B), doc.close();
    doc.close();
  }
  doc.done();
  return doc;
}

// The best of three evaluations, in seconds.
double timed(const xpath::Expression &expression, const xpath::Navigator &doc) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const xpath::Value value = expression.evaluate(doc);
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (value.type() != xpath::Type::Number) std::abort();
  }
  return best;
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

  const FlatDocument small = groups(100000), large = groups(1000000);
  std::printf("\nengine alone, best of 3: n = 100,000 groups (%u nodes) and 10 n\n", small.size());
  std::printf("%-44s %10s %10s %8s\n", "", "n", "10 n", "ratio");
  std::vector<std::pair<std::string, double>> ratios;
  for (const char *text :
       {"count(//a//b)", "count(//c/following::b)", "count(//c/preceding::b)",
        "count(//a/following-sibling::*)", "count(//b/preceding-sibling::node())",
        "count(//b/ancestor::*)", "count(//g[c]/descendant::b)"}) {
    const xpath::Expression expression(text);
    const double t1 = timed(expression, small), t10 = timed(expression, large);
    std::printf("%-44s %8.4f s %8.4f s %7.2f\n", text, t1, t10, t10 / t1);
    ratios.emplace_back(text, t10 / t1);
  }

  std::printf("\n");
  Targets targets;
  checkAgainstXmlstarlet(targets, rows, 3, haveXmlstarlet);
  for (const auto &[text, ratio] : ratios)
    targets.check(ratio <= 11, text + ": t(10 n) / t(n) <= 11 (" + figure(ratio, "") + ")");
  targets.summary();
  fs::remove_all(bench.scratch());
  return 0;
}
