// The independent readings the sweep rests on: xmllint says whether a file
// is well-formed, xmlstarlet chooses the nodes each file's edits name and
// lists a file's tree, and xmlstarlet ed makes the edit the tool's output is
// compared with. Each reading of many files is one call per batch, so the
// sweep's cost is its edits, not the judges' start-up.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kx::sweep {

namespace fs = std::filesystem;

// An element as a chain of steps from the root: each a name and the
// element's place among its same-named siblings, counted from 1.
struct Step {
  std::string name;
  int index = 1;
};
using ElementPath = std::vector<Step>;

std::string toolPath(const ElementPath &path);   // /*[name()='a'][1]/..., as kestxml reads it
std::string judgePath(const ElementPath &path);  // the same element for xmlstarlet, by raw name

// What the fixed rule picks in one file; a part the file lacks stays empty.
struct Targets {
  std::optional<ElementPath> owner;   // the first attribute's element
  std::string attribute;              // and the attribute's name
  std::optional<ElementPath> leaf;    // the first element holding one text
  std::string leafText;               // its text, references decoded
  std::optional<ElementPath> doomed;  // the root's last element child
  std::optional<ElementPath> parent;  // the last element with element children and no text
};

// Whether each file is well-formed, by xmllint.
std::vector<bool> wellFormed(const std::vector<fs::path> &files);

// The targets of each file (none for a file xmlstarlet cannot read).
std::vector<std::optional<Targets>> chooseTargets(const std::vector<fs::path> &files);

// Each file's tree as text: elements with their depth, name and attributes
// in order, comments, processing instructions and every text that is not
// white space only, in document order (none for a file xmlstarlet cannot
// read).
std::vector<std::optional<std::string>> treeListings(const std::vector<fs::path> &files);

// The judge's edits of input, as xmlstarlet ed writes them.
struct JudgeEdit {
  std::vector<std::string> arguments;  // the edit's options to xmlstarlet ed
};
JudgeEdit judgeSetAttribute(const ElementPath &owner, const std::string &attribute,
                            const std::string &value);
JudgeEdit judgeSetText(const ElementPath &leaf, const std::string &text);
JudgeEdit judgeDelete(const ElementPath &element);
JudgeEdit judgeAdd(const ElementPath &parent, const std::string &name, const std::string &text);
// The judge's output, or nothing when xmlstarlet fails (its message in error).
std::optional<std::string> judge(const JudgeEdit &edit, const fs::path &input, std::string &error);

}  // namespace kx::sweep
