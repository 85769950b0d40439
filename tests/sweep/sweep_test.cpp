// The machine's real XML files, each edited by the installed tool as a user
// would: one attribute and one leaf text set to a mark and put back, one
// element deleted, one added. Every byte the edit does not name must stay:
// a value put back gives the input byte for byte, a deletion takes one
// contiguous range out, an addition puts one in. Every output of a
// well-formed input must be well-formed, and its tree (white-space-only text
// aside) must be the tree xmlstarlet ed makes of the same edit.
//
// KESTXML_SWEEP_FILES sets how many files each folder gives at most
// (default 100; 0 takes every file).
#include <atomic>
#include <chrono>
#include <thread>

#include "harness.hpp"
#include "judges.hpp"
#include "real_files.hpp"

namespace kx::sweep {
namespace {

using installed::readFile;
using installed::run;
using installed::tool;
using installed::writeFile;

const std::string kMark = "kx-sweep-mark";
const std::string kAddedName = "kxadded", kAddedText = "added by the sweep";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(const std::string &text) {
  size_t first = 0, last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// The text with its middle (from the first to the last character that is
// not white space) replaced: what setting an element's text keeps.
std::string keepingEdges(const std::string &text, const std::string &middle) {
  size_t first = 0, last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  return text.substr(0, first) + middle + text.substr(last);
}

// A few bytes of text around at, control bytes shown as \xNN.
std::string excerpt(const std::string &text, size_t at) {
  const size_t from = at > 30 ? at - 30 : 0;
  std::string shown;
  for (size_t i = from; i < text.size() && i < at + 50; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      shown += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += char(c);
    }
  }
  return "\"" + shown + "\"";
}

size_t commonPrefix(const std::string &a, const std::string &b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

size_t commonSuffix(const std::string &a, const std::string &b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  return n;
}

// Empty when longer is shorter with one contiguous range put in; else what differs.
std::string oneRangeMore(const std::string &shorter, const std::string &longer,
                         const char *shorterName, const char *longerName) {
  if (longer.size() <= shorter.size())
    return std::string(longerName) + " is not longer than " + shorterName + " (" +
           std::to_string(longer.size()) + " vs " + std::to_string(shorter.size()) + " bytes)";
  const size_t prefix = commonPrefix(shorter, longer), suffix = commonSuffix(shorter, longer);
  if (prefix + suffix >= shorter.size()) return {};
  return std::string(longerName) + " differs from " + shorterName +
         " in more than one range: first at byte " + std::to_string(prefix) + " (" + shorterName +
         " " + excerpt(shorter, prefix) + ", " + longerName + " " + excerpt(longer, prefix) +
         "), last " + std::to_string(suffix) + " bytes before the end";
}

std::string sameBytes(const std::string &expected, const std::string &actual) {
  if (expected == actual) return {};
  const size_t at = commonPrefix(expected, actual);
  return "differs from the input at byte " + std::to_string(at) + " of " +
         std::to_string(expected.size()) + ": input " + excerpt(expected, at) + ", output " +
         excerpt(actual, at);
}

// What differs between two tree listings, by their first differing line.
std::string sameTree(const std::string &judge, const std::string &ours) {
  if (judge == ours) return {};
  const size_t at = commonPrefix(judge, ours);
  const size_t line = judge.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = line == std::string::npos ? 0 : line + 1;
  return "tree differs from xmlstarlet's at listing byte " + std::to_string(at) + ": xmlstarlet " +
         excerpt(judge.substr(from), at - from) + ", ours " + excerpt(ours.substr(from), at - from);
}

enum Check { kPutBack, kOneRange, kWellFormed, kSameTree, kChecks };
const char *const kCheckNames[kChecks] = {
    "value put back gives the input byte for byte", "one contiguous range taken out or put in",
    "output well-formed (xmllint)", "tree as xmlstarlet ed's"};

// One of a file's edits: its output and, where there is one, the judge's.
struct Edit {
  std::string label;  // "set /a[1]/@b"
  fs::path ours, judge;
};

struct FileWork {
  fs::path source, input, folder;
  Targets targets;
  std::vector<Edit> edits;
  std::vector<std::string> failures;
  int tried[kChecks] = {}, passed[kChecks] = {};

  void check(Check kind, const std::string &label, const std::string &problem) {
    ++tried[kind];
    if (problem.empty())
      ++passed[kind];
    else
      failures.push_back(source.string() + ": " + label + ": " + problem);
  }

  // The tool's command; a failure (a refusal included) is one.
  bool kestxml(const std::string &label, const std::vector<std::string> &args,
               std::string *out = nullptr) {
    const installed::Result result = run(tool(args));
    if (result.status != 0) {
      failures.push_back(source.string() + ": " + label + ": exit " +
                         std::to_string(result.status) + ": " + trimmed(result.err));
      return false;
    }
    if (out) *out = result.out;
    return true;
  }

  // The judge's edit written beside ours.
  void judged(const std::string &label, const fs::path &ours, const JudgeEdit &edit) {
    if (!fs::exists(ours)) return;  // the tool's failure is counted already
    std::string error;
    const std::optional<std::string> text = judge(edit, input, error);
    if (!text) {
      failures.push_back(source.string() + ": " + label +
                         ": xmlstarlet ed failed: " + trimmed(error));
      return;
    }
    fs::path theirs = ours;
    theirs.replace_extension(".judge.xml");
    writeFile(theirs, *text);
    edits.push_back({label, ours, theirs});
  }

  // Sets a value to the mark, then puts the old value back.
  void setAndPutBack(const std::string &label, const std::string &toolPath,
                     const std::string &getPath, const fs::path &marked, bool trim) {
    std::string old;
    if (!kestxml("get " + getPath, {"get", input.string(), getPath}, &old)) return;
    if (!old.empty() && old.back() == '\n') old.pop_back();
    if (trim) old = trimmed(old);
    if (!kestxml(label, {"-o", marked.string(), "set", input.string(), toolPath, kMark})) return;
    fs::path back = marked;
    back.replace_extension(".back.xml");
    if (!kestxml(label + " back",
                 {"-o", back.string(), "set", marked.string(), toolPath, "--", old}))
      return;
    edits.push_back({label + " back", back, {}});
    check(kPutBack, label + " back to '" + old + "'", sameBytes(readFile(input), readFile(back)));
  }

  void edit() {
    const std::string original = readFile(input);
    if (targets.owner) {
      const std::string path = toolPath(*targets.owner) + "/@" + targets.attribute;
      const fs::path out = folder / "set-attribute.xml";
      // get reads XPath, where a default namespace hides a name without
      // prefix: the judge's path of raw names reads the same node.
      setAndPutBack("set " + path, path,
                    judgePath(*targets.owner) + "/@*[name()='" + targets.attribute + "']", out,
                    false);
      judged("set " + path, out, judgeSetAttribute(*targets.owner, targets.attribute, kMark));
    }
    if (targets.leaf) {
      const std::string path = toolPath(*targets.leaf);
      const fs::path out = folder / "set-text.xml";
      setAndPutBack("set " + path, path, judgePath(*targets.leaf) + "/text()", out, true);
      judged("set " + path, out,
             judgeSetText(*targets.leaf, keepingEdges(targets.leafText, kMark)));
    }
    if (targets.doomed) {
      const std::string path = toolPath(*targets.doomed), label = "delete " + path;
      const fs::path out = folder / "delete.xml";
      if (kestxml(label, {"-o", out.string(), "delete", input.string(), path})) {
        check(kOneRange, label, oneRangeMore(readFile(out), original, "output", "input"));
        judged(label, out, judgeDelete(*targets.doomed));
      }
    }
    if (targets.parent) {
      const std::string path = toolPath(*targets.parent), label = "add " + path;
      const fs::path out = folder / "add.xml";
      if (kestxml(label,
                  {"-o", out.string(), "add", input.string(), path, kAddedName, kAddedText})) {
        check(kOneRange, label, oneRangeMore(original, readFile(out), "input", "output"));
        judged(label, out, judgeAdd(*targets.parent, kAddedName, kAddedText));
      }
    }
  }
};

template <class Work>
void inParallel(size_t count, Work work) {
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (size_t t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < count;) work(i);
    });
  for (auto &thread : pool) thread.join();
}

bool onPath(const char *program) {
  return run({"sh", "-c", std::string("command -v ") + program + " >/dev/null"}).status == 0;
}

class Sweep : public installed::Installed {};

TEST_F(Sweep, RealFilesKeepEveryByteTheEditDoesNotName) {
  for (const char *judgeProgram : {"xmllint", "xmlstarlet"})
    if (!onPath(judgeProgram))
      GTEST_SKIP() << judgeProgram << " is not installed (scripts/test.sh installs it)";
  const auto started = std::chrono::steady_clock::now();
  const char *cap = getenv("KESTXML_SWEEP_FILES");
  const std::vector<Folder> folders = realXmlFiles(cap ? std::stoul(cap) : 100);

  std::vector<FileWork> files;
  for (const Folder &folder : folders) {
    printf("sweep: %-30s %4zu files, %3zu taken\n", folder.root.c_str(), folder.found,
           folder.taken.size());
    for (const fs::path &source : folder.taken) {
      FileWork work;
      work.source = source;
      work.folder = scratch / std::to_string(files.size());
      fs::create_directories(work.folder);
      work.input = work.folder / "in.xml";
      std::error_code error;
      if (fs::copy_file(source, work.input, error)) files.push_back(std::move(work));
    }
  }
  ASSERT_FALSE(files.empty()) << "none of the folders holds an XML file";

  // Only well-formed inputs are edited: the judges cannot read the others.
  std::vector<fs::path> inputs;
  for (const FileWork &work : files) inputs.push_back(work.input);
  const std::vector<bool> good = wellFormed(inputs);
  std::vector<FileWork *> edited;
  std::vector<fs::path> editedInputs;
  for (size_t i = 0; i < files.size(); ++i)
    if (good[i]) edited.push_back(&files[i]), editedInputs.push_back(files[i].input);
  const std::vector<std::optional<Targets>> targets = chooseTargets(editedInputs);
  int counts[4] = {};
  for (size_t i = 0; i < edited.size(); ++i) {
    if (!targets[i]) {
      edited[i]->failures.push_back(edited[i]->source.string() +
                                    ": xmlstarlet cannot choose its targets");
      continue;
    }
    edited[i]->targets = *targets[i];
    counts[0] += bool(targets[i]->owner), counts[1] += bool(targets[i]->leaf);
    counts[2] += bool(targets[i]->doomed), counts[3] += bool(targets[i]->parent);
  }
  printf(
      "sweep: %zu files, %zu well-formed; targets: %d attributes, %d leaf texts, "
      "%d deletions, %d additions\n",
      files.size(), edited.size(), counts[0], counts[1], counts[2], counts[3]);

  inParallel(edited.size(), [&](size_t i) { edited[i]->edit(); });

  // Every output well-formed, then the trees of ours and the judge's, each
  // reading one batch of all of them.
  std::vector<std::pair<FileWork *, const Edit *>> outputs;
  std::vector<fs::path> ours;
  for (FileWork *work : edited)
    for (const Edit &edit : work->edits)
      outputs.emplace_back(work, &edit), ours.push_back(edit.ours);
  const std::vector<bool> oursGood = wellFormed(ours);
  std::vector<fs::path> listed;
  std::vector<std::pair<FileWork *, const Edit *>> compared;
  for (size_t i = 0; i < outputs.size(); ++i) {
    auto [work, edit] = outputs[i];
    work->check(kWellFormed, edit->label, oursGood[i] ? "" : "output is not well-formed");
    if (oursGood[i] && !edit->judge.empty()) {
      compared.push_back(outputs[i]);
      listed.insert(listed.end(), {edit->ours, edit->judge});
    }
  }
  const std::vector<std::optional<std::string>> trees = treeListings(listed);
  for (size_t i = 0; i < compared.size(); ++i) {
    auto [work, edit] = compared[i];
    const auto &oursTree = trees[2 * i], &judgeTree = trees[2 * i + 1];
    work->check(kSameTree, edit->label,
                !oursTree || !judgeTree ? "xmlstarlet cannot list a tree"
                                        : sameTree(*judgeTree, *oursTree));
  }

  int tried[kChecks] = {}, passed[kChecks] = {};
  std::vector<std::string> failures;
  for (const FileWork &work : files) {
    for (int c = 0; c < kChecks; ++c) tried[c] += work.tried[c], passed[c] += work.passed[c];
    failures.insert(failures.end(), work.failures.begin(), work.failures.end());
  }
  for (int c = 0; c < kChecks; ++c)
    printf("sweep: %-46s %4d of %4d\n", kCheckNames[c], passed[c], tried[c]);
  printf("sweep: %zu failures, %.1f s\n", failures.size(),
         std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  // Every failure in one file beside the test, the first ones here.
  const fs::path report = fs::path(KESTXML_SCRATCH_DIR) / "sweep-failures.txt";
  std::string all;
  for (const std::string &failure : failures) all += failure + "\n";
  writeFile(report, all);
  if (!failures.empty()) printf("sweep: every failure is listed in %s\n", report.c_str());
  constexpr size_t kShown = 40;
  for (size_t i = 0; i < failures.size() && i < kShown; ++i) ADD_FAILURE() << failures[i];
  if (failures.size() > kShown) ADD_FAILURE() << "and " << failures.size() - kShown << " more";
}

}  // namespace
}  // namespace kx::sweep
