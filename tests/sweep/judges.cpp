#include "judges.hpp"

#include <algorithm>
#include <sstream>

#include "harness.hpp"

namespace kx::sweep {

namespace {

using installed::run;

// Enough files per call to make the start-up cost vanish, few enough to
// keep the command line short.
constexpr size_t kBatch = 64;

// "/*[name()='a'][1]": the raw name, so a default namespace does not hide it.
std::string judgeStep(const Step &step) {
  return "/*[name()='" + step.name + "'][" + std::to_string(step.index) + "]";
}

// The path of the context element, as the steps of an ElementPath:
// "/a[1]/b[2]". Within the loop over the ancestors, current() is the
// ancestor itself.
const std::vector<std::string> kPathOfContext = {
    "-m", "ancestor-or-self::*",
    "-o", "/",
    "-v", "name()",
    "-o", "[",
    "-v", "count(preceding-sibling::*[name()=name(current())])+1",
    "-o", "]",
    "-b"};

// Each document's part of a batched xmlstarlet sel starts with this line.
const std::string kDocumentMark = "@@@DOC\n";

// A batched xmlstarlet sel's output, parted at the line that opens each
// document's text.
std::vector<std::string> documents(const std::string &out) {
  std::vector<std::string> parts;
  if (out.rfind(kDocumentMark, 0) != 0) return parts;
  const std::string separator = "\n" + kDocumentMark;
  for (size_t begin = kDocumentMark.size();;) {
    const size_t next = out.find(separator, begin - 1);
    if (next == std::string::npos) {
      parts.push_back(out.substr(begin));
      return parts;
    }
    parts.push_back(out.substr(begin, next + 1 - begin));
    begin = next + separator.size();
  }
}

// xmlstarlet sel with the template over each file; one text per file, or
// nothing where xmlstarlet could not read it. A batch whose output does
// not part into one text per file is asked again file by file.
std::vector<std::optional<std::string>> select(const std::vector<std::string> &templ,
                                               const std::vector<fs::path> &files) {
  auto call = [&templ](const fs::path *first, const fs::path *last) {
    std::vector<std::string> argv = {"xmlstarlet", "sel", "-T", "-t", "-o", "@@@DOC", "-n"};
    argv.insert(argv.end(), templ.begin(), templ.end());
    for (const fs::path *file = first; file != last; ++file) argv.push_back(file->string());
    return documents(run(argv).out);
  };
  std::vector<std::optional<std::string>> texts;
  for (size_t from = 0; from < files.size(); from += kBatch) {
    const size_t count = std::min(kBatch, files.size() - from);
    std::vector<std::string> parts = call(&files[from], &files[from] + count);
    if (parts.size() == count) {
      for (auto &part : parts) texts.emplace_back(std::move(part));
      continue;
    }
    for (size_t i = from; i < from + count; ++i) {
      std::vector<std::string> one = call(&files[i], &files[i] + 1);
      texts.push_back(one.size() == 1 ? std::optional(std::move(one[0])) : std::nullopt);
    }
  }
  return texts;
}

ElementPath parsePath(std::string_view text) {
  ElementPath path;
  while (!text.empty() && text.front() == '/') {
    const size_t open = text.find('['), close = text.find(']');
    if (open == std::string_view::npos || close < open) break;
    path.push_back({std::string(text.substr(1, open - 1)),
                    std::stoi(std::string(text.substr(open + 1, close - open - 1)))});
    text.remove_prefix(close + 1);
  }
  return path;
}

}  // namespace

// The tool's paths are XPath too: by raw name, so that a default namespace
// does not hide the element from an unprefixed name.
std::string toolPath(const ElementPath &path) { return judgePath(path); }

std::string judgePath(const ElementPath &path) {
  std::string text;
  for (const Step &step : path) text += judgeStep(step);
  return text;
}

std::vector<bool> wellFormed(const std::vector<fs::path> &files) {
  std::vector<bool> good;
  for (size_t from = 0; from < files.size(); from += kBatch) {
    const size_t count = std::min(kBatch, files.size() - from);
    std::vector<std::string> argv = {"xmllint", "--noout", "--nonet"};
    for (size_t i = from; i < from + count; ++i) argv.push_back(files[i].string());
    const installed::Result result = run(argv);
    // xmllint names the file at the start of each of its errors.
    for (size_t i = from; i < from + count; ++i) {
      const std::string name = files[i].string();
      bool bad = false;
      std::istringstream lines(result.err);
      for (std::string line; !bad && std::getline(lines, line);)
        bad = (line.rfind(name + ":", 0) == 0 && line.find(" error") != std::string::npos) ||
              line.find("\"" + name + "\"") != std::string::npos;
      good.push_back(!bad);
    }
  }
  return good;
}

std::vector<std::optional<Targets>> chooseTargets(const std::vector<fs::path> &files) {
  // Each target is printed as its tag, a blank and its element's path; the
  // attribute adds its name, the leaf its text up to a closing line.
  auto target = [](std::vector<std::string> &templ, const char *select, const char *tag) {
    templ.insert(templ.end(), {"-m", select, "-o", tag});
    templ.insert(templ.end(), kPathOfContext.begin(), kPathOfContext.end());
  };
  std::vector<std::string> templ;
  target(templ, "(//@*[name()!='CMTNODE' and not(contains(.,'&')) and not(contains(.,'<'))])[1]",
         "A ");
  templ.insert(templ.end(), {"-o", " ", "-v", "name()", "-n", "-b"});
  target(templ,
         "(//*[not(*) and count(node())=1 and text()[normalize-space()] and "
         "not(contains(.,'&')) and not(contains(.,'<'))])[1]",
         "T ");
  templ.insert(templ.end(), {"-n", "-v", ".", "-n", "-o", "@@@END", "-n", "-b"});
  target(templ, "/*/*[last()]", "D ");
  templ.insert(templ.end(), {"-n", "-b"});
  target(templ, "(//*[* and not(text()[normalize-space()])])[last()]", "P ");
  templ.insert(templ.end(), {"-n", "-b"});

  std::vector<std::optional<Targets>> chosen;
  for (const auto &text : select(templ, files)) {
    if (!text) {
      chosen.emplace_back();
      continue;
    }
    Targets targets;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
      if (line.size() < 2) continue;
      const std::string rest = line.substr(2);
      switch (line[0]) {
        case 'A': {
          const size_t blank = rest.rfind(' ');
          targets.owner = parsePath(rest.substr(0, blank));
          targets.attribute = rest.substr(blank + 1);
          break;
        }
        case 'T': {
          targets.leaf = parsePath(rest);
          std::string value;
          for (std::string part; std::getline(lines, part) && part != "@@@END";)
            value += part + "\n";
          if (!value.empty()) value.pop_back();
          targets.leafText = value;
          break;
        }
        case 'D':
          targets.doomed = parsePath(rest);
          break;
        case 'P':
          targets.parent = parsePath(rest);
          break;
      }
    }
    chosen.push_back(std::move(targets));
  }
  return chosen;
}

std::vector<std::optional<std::string>> treeListings(const std::vector<fs::path> &files) {
  const std::vector<std::string> templ = {"-m",
                                          "//node()[not(self::text()) or normalize-space()]",
                                          "--if",
                                          "self::*",
                                          "-v",
                                          "concat('E',count(ancestor::*),' ',name())",
                                          "-n",
                                          "-m",
                                          "@*",
                                          "-v",
                                          "concat(' @',name(),'=',.)",
                                          "-n",
                                          "-b",
                                          "--elif",
                                          "self::text()",
                                          "-v",
                                          "concat('T',count(ancestor::*),' ',.)",
                                          "-n",
                                          "--elif",
                                          "self::comment()",
                                          "-v",
                                          "concat('C',count(ancestor::*),' ',.)",
                                          "-n",
                                          "--else",
                                          "-v",
                                          "concat('P',count(ancestor::*),' ',name(),' ',.)",
                                          "-n",
                                          "-b",
                                          "-b"};
  return select(templ, files);
}

JudgeEdit judgeSetAttribute(const ElementPath &owner, const std::string &attribute,
                            const std::string &value) {
  return {{"-u", judgePath(owner) + "/@*[name()='" + attribute + "']", "-v", value}};
}

JudgeEdit judgeSetText(const ElementPath &leaf, const std::string &text) {
  return {{"-u", judgePath(leaf), "-v", text}};
}

JudgeEdit judgeDelete(const ElementPath &element) { return {{"-d", judgePath(element)}}; }

JudgeEdit judgeAdd(const ElementPath &parent, const std::string &name, const std::string &text) {
  return {{"-s", judgePath(parent), "-t", "elem", "-n", name, "-v", text}};
}

std::optional<std::string> judge(const JudgeEdit &edit, const fs::path &input, std::string &error) {
  std::vector<std::string> argv = {"xmlstarlet", "ed"};
  argv.insert(argv.end(), edit.arguments.begin(), edit.arguments.end());
  argv.push_back(input.string());
  installed::Result result = run(argv);
  if (result.status != 0) {
    error = result.err;
    return std::nullopt;
  }
  return std::move(result.out);
}

}  // namespace kx::sweep
