// The tool's edits on a document and a sequence of edits, both from the
// fuzzer's bytes: the first byte gives the number of edits (1 to 4, bit 7
// takes values as plain text, --text), three bytes each give one edit
// (kind, target, value), the rest is the document, behind a UTF-8
// declaration. Each edit runs as its own edit command on the previous
// one's output, then all of them as one edit command on the input, through
// the tool's own splicing (the command without its file handling).
// KESTXML_FUZZ_VERBOSE=1 prints each refusal.
//
// Each step is refused, or its output
// - reads back through the library as the tree the harness makes by the
//   same edit on the records' tree of its input (for comment: the element
//   gone), contents compared without the white space at their two ends;
// - equals its input outside the bytes the edit names: a set changes the
//   value between its quotes (or adds the attribute), or an element's
//   content and no comment (other elements show in the tree); a deletion takes out
//   one range holding the element; an addition puts one in (opening "<p/>");
//   a comment wraps one range in one comment; a rename replaces the name at
//   most twice;
// and the one edit command of them all is refused or gives the tree of all
// the edits. The proof's one-pass reading, over each step's input and
// output, never calls a text the same as a tree the library's whole
// reading of it differs from, and each step gives the same outcome proven
// either way.
#include <dlfcn.h>
#include <stdlib.h>

#include <optional>

#include "cli/command_line.hpp"
#include "clients/clients.hpp"
#include "edit/read_back.hpp"
#include "edit/splice_edit.hpp"
#include "edit/tree_proof.hpp"
#include "harness.hpp"
#include "host/failure.hpp"
#include "host/host.hpp"
#include "read/document.hpp"
#include "read/refusal.hpp"
#include "xmlchars/xml_chars.hpp"

using namespace fuzz;

namespace {

const KEST_EFI_XML_PROTOCOL2 *const This = &gParserInternalXML2;
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

enum class Kind { SetAttribute, SetText, Delete, Add, Rename, Comment };
constexpr int kKinds = 6;

// The values a command may be given; in the second table as plain text
// (--text), which the tool escapes. No value holds both quotes, which no
// attribute value can, and no plain-text value holds a quote, whose
// reference depends on the quote the tool picks.
const char *const kValues[] = {"v",         "two words",     "",         "it's",       "say \"hi\"",
                               "a &amp; b", "&#233;t&#xE9;", "\xC3\xA9", "  padded  ", "--",
                               "x]]>y",     "line\nbreak",   "tab\there"};
const char *const kTexts[] = {"a & b", "x < y", "plain", "", "\xC3\xA9 & <\xC3\xA9>"};
const char *const kNames[] = {"n", "item", "x-y", "_u", "a.b", "\xC3\xA9", "p:q", "1bad"};

template <size_t N>
const char *pick(const char *const (&table)[N], uint8_t choice) {
  return table[choice % N];
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
  return out;
}

std::string utf8(const Chars &text) { return encodeUtf8(text); }

// ---------------------------------------------------------------------------
// The records' tree as a pre-order listing, and the edits made on it

Listing treeOf(const std::string &document) {
  XML_STRING string{};
  string.Encoding = XML_ENC_UTF8;
  string.Data = const_cast<char *>(document.c_str());
  Tree tree;
  if (XMLParseDocv2(This, &string, &tree.root) != EFI_SUCCESS) return {};
  return listing(tree.root, false);
}

size_t subtreeEnd(const Listing &tree, size_t i) {
  size_t j = i + 1;
  while (j < tree.size() && tree[j].depth > tree[i].depth) ++j;
  return j;
}

void linkChildren(Listing &tree) {
  for (size_t i = 0; i < tree.size(); ++i)
    tree[i].hasChildren = i + 1 < tree.size() && tree[i + 1].depth > tree[i].depth;
}

// "/*[name()='a'][1]/*[name()='b'][2]" of entry i, or nothing when a name on
// the way is not one the path language can hold.
std::optional<std::string> pathOf(const Listing &tree, size_t i) {
  std::vector<size_t> chain{i};
  while (tree[chain.back()].depth > 0) {
    size_t parent = chain.back();
    while (tree[parent].depth >= tree[chain.back()].depth) --parent;
    chain.push_back(parent);
  }
  std::string path;
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    const Entry &e = tree[*at];
    const std::string name = utf8(e.name);
    if (!e.named || !kx::tool::xml::isQName(name)) return std::nullopt;
    int index = 1;
    for (size_t j = *at; j-- > 0 && tree[j].depth >= e.depth;)
      if (tree[j].depth == e.depth && tree[j].name == e.name) ++index;
    // By the name as written, so that no namespace hides the element.
    path += "/*[name()='" + name + "'][" + std::to_string(index) + "]";
  }
  return path;
}

struct Edit {
  Kind kind;
  std::vector<std::string> action;  // the edit command's action
  std::string name;                 // the element's name (rename: its old name)
  std::string newName;              // add, rename: the name given
  std::string attribute;            // set of an attribute: its name
  std::optional<std::string> old;   // and its value before, when it had one
  std::string stored;               // the value as its bytes must read
};

// The edit as fuzzer bytes choose it, made on the model; nothing when the
// tree has no element it could name.
std::optional<Edit> chooseEdit(Listing &tree, uint8_t kindByte, uint8_t targetByte,
                               uint8_t valueByte, bool text) {
  if (tree.empty()) return std::nullopt;
  const size_t i = targetByte % tree.size();
  const std::optional<std::string> path = pathOf(tree, i);
  if (!path) return std::nullopt;
  const std::string value = text ? pick(kTexts, valueByte) : pick(kValues, valueByte);
  const std::string stored = text ? escaped(value) : value;
  const std::string name = pick(kNames, valueByte >> 4);
  Edit edit{Kind(kindByte % kKinds), {}, utf8(tree[i].name), name, {}, {}, stored};
  Entry &e = tree[i];
  switch (edit.kind) {
    case Kind::SetAttribute: {
      const std::string attribute = pick(kNames, valueByte >> 4);
      edit.action = {"--set", *path + "/@" + attribute, value};
      auto same = [&](const auto &a) { return a.first == decodeUtf8(attribute); };
      auto found = std::find_if(e.attributes.begin(), e.attributes.end(), same);
      edit.attribute = attribute;
      if (found == e.attributes.end()) {
        e.attributes.emplace_back(decodeUtf8(attribute), decodeUtf8(stored));
      } else {
        edit.old = utf8(found->second);
        found->second = decodeUtf8(stored);
      }
      break;
    }
    case Kind::SetText:
      edit.action = {"--set", *path, value};
      e.content = decodeUtf8(stored);
      break;
    case Kind::Delete:
    case Kind::Comment:
      edit.action = edit.kind == Kind::Delete ? std::vector<std::string>{"--delete", *path}
                                              : std::vector<std::string>{"--comment", *path, value};
      tree.erase(tree.begin() + long(i), tree.begin() + long(subtreeEnd(tree, i)));
      break;
    case Kind::Add: {
      edit.action = {"--add", *path, name, value};
      Entry added;
      added.depth = e.depth + 1;
      added.named = true;
      added.name = decodeUtf8(name);
      added.content = decodeUtf8(stored);
      tree.insert(tree.begin() + long(subtreeEnd(tree, i)), added);
      break;
    }
    case Kind::Rename:
      edit.action = {"--rename", *path, name};
      e.name = decodeUtf8(name);
      break;
  }
  linkChildren(tree);
  return edit;
}

// What reading a spliced text can be held to: contents of elements with
// children are their layout, and contents lose their white space at both ends.
Listing comparable(Listing tree) {
  for (Entry &e : tree) {
    e.hasContent = false;
    if (e.hasChildren) {
      e.content.clear();
      continue;
    }
    size_t first = 0, last = e.content.size();
    while (first < last && isBlank(e.content[first])) ++first;
    while (last > first && isBlank(e.content[last - 1])) --last;
    e.content = e.content.substr(first, last - first);
  }
  return tree;
}

// ---------------------------------------------------------------------------
// Bytes

size_t commonPrefix(std::string_view a, std::string_view b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// The bytes one edit took out and put in: before and after with their
// longest common prefix and suffix set aside. A true edit's bytes hold
// these, shifted along its own bytes where they repeat.
struct Change {
  std::string_view lead;  // the common prefix
  std::string_view removed, inserted;
};

Change changeOf(std::string_view before, std::string_view after) {
  const size_t prefix = commonPrefix(before, after);
  const size_t most = std::min(before.size(), after.size()) - prefix;
  size_t suffix = 0;
  while (suffix < most && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  return {before.substr(0, prefix), before.substr(prefix, before.size() - prefix - suffix),
          after.substr(prefix, after.size() - prefix - suffix)};
}

// part lies within whole, or within whole shifted round (a minimal change
// of repeating bytes may start anywhere in them).
bool within(std::string_view part, const std::string &whole) {
  return (whole + whole).find(part) != std::string::npos;
}

// Whether a comment opener overlaps bytes [from, from + size) of text. The
// reader removes comments before all else, so a content never holds one:
// an edit of a content that touches one has changed a comment.
bool touchesComment(std::string_view text, size_t from, size_t size) {
  static constexpr std::string_view kOpener = "<!--";
  const size_t start = from >= kOpener.size() - 1 ? from - (kOpener.size() - 1) : 0;
  for (size_t at = text.find(kOpener, start); at != std::string_view::npos && at < from + size;
       at = text.find(kOpener, at + 1))
    if (at + kOpener.size() > from) return true;
  return false;
}

// For comment: before with the element wrapped in one comment, every byte
// outside that comment the same.
bool onlyCommented(std::string_view before, std::string_view after) {
  const size_t prefix = commonPrefix(before, after);
  const size_t open = after.rfind("<!--", prefix);
  if (open == std::string_view::npos || open + 4 <= prefix) return false;
  size_t close = after.find("-->", open + 4);
  if (close == std::string_view::npos) return false;
  close += 3;
  const size_t tail = after.size() - close;
  return before.size() >= open + tail && before.substr(0, open) == after.substr(0, open) &&
         before.substr(before.size() - tail) == after.substr(close);
}

// after is before with the old name replaced by the new one at most `left`
// times, every other byte the same.
bool onlyRenamed(std::string_view before, std::string_view after, std::string_view from,
                 std::string_view to, int left) {
  const size_t at = commonPrefix(before, after);
  if (at == before.size() && at == after.size()) return true;
  if (left == 0) return false;
  // The replacement starts at or before the first difference, by at most the
  // part the two names share.
  const size_t shared = commonPrefix(from, to);
  for (size_t back = 0; back <= shared && back <= at; ++back) {
    const size_t start = at - back;
    if (before.substr(start, from.size()) == from && after.substr(start, to.size()) == to &&
        onlyRenamed(before.substr(start + from.size()), after.substr(start + to.size()), from, to,
                    left - 1))
      return true;
  }
  return false;
}

bool keepsTheRest(const Edit &edit, std::string_view before, std::string_view after) {
  const Change change = changeOf(before, after);
  switch (edit.kind) {
    case Kind::SetAttribute:
      for (const char *q : {"\"", "'"}) {
        if (!edit.old) {
          if (change.removed.empty() &&
              within(change.inserted, " " + edit.attribute + "=" + q + edit.stored + q))
            return true;
          continue;
        }
        for (const char *quote : {"\"", "'"})
          if (within(change.removed, q + *edit.old + q) &&
              within(change.inserted, quote + edit.stored + quote))
            return true;
      }
      return false;
    case Kind::SetText:  // elements the text could have swallowed show in the tree
      return !touchesComment(before, change.lead.size(), change.removed.size()) &&
             !touchesComment(after, change.lead.size(), change.inserted.size());
    case Kind::Delete:
      return change.inserted.empty() && within("<" + edit.name, std::string(change.removed));
    case Kind::Add:
      return (change.removed.empty() || change.removed == "/") &&
             within("<" + edit.newName, std::string(change.inserted));
    case Kind::Comment:
      return onlyCommented(before, after);
    case Kind::Rename:
      return onlyRenamed(before, after, edit.name, edit.newName, 2);
  }
  return false;
}

// ---------------------------------------------------------------------------
// The proof's one pass against the whole trees

void checkReadBack(const std::string &expected, const std::string &text) {
  const XML_STRING e{XML_ENC_UTF8, const_cast<char *>(expected.c_str())};
  const XML_STRING t{XML_ENC_UTF8, const_cast<char *>(text.c_str())};
  XML_NODE2 *tree = nullptr, *read = nullptr;
  if (This->XMLParseDocv2(This, &e, &tree) != EFI_SUCCESS) return;
  const bool same = kx::tool::readsBackAs(t, tree);
  const bool parsed = This->XMLParseDocv2(This, &t, &read) == EFI_SUCCESS;
  const bool differs = !parsed || kx::tool::treeDifference(tree, read);
  This->FreeXMLData2(This, tree);
  if (read) This->FreeXMLData2(This, read);
  if (same && differs) {
    show("expected", decodeUtf8(expected));
    show("text    ", decodeUtf8(text));
    fail("the one-pass proof calls a different tree the same", __FILE__, __LINE__);
  }
}

// ---------------------------------------------------------------------------
// The tool's splicing, in this process

// The library this harness is linked with, found by one of its symbols.
std::string libraryPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(&XMLParseDocv2), &info) || !info.dli_fname) abort();
  return info.dli_fname;
}

struct Tool {
  kx::tool::Host host{libraryPath()};

  // The bytes of `kestxml [--text] edit FILE ACTIONS...` made of bytes, as
  // its edit command makes them (a damaged document refused first, the
  // trees released after); nothing when it is refused. onePass: the new
  // text may be proven in one pass, as with the library installed.
  std::optional<std::string> edit(const std::string &bytes, std::vector<std::string> actions,
                                  bool text, bool onePass) {
    std::vector<std::string> argv = {"kestxml", "edit", "in.xml"};
    if (text) argv.insert(argv.begin() + 1, "--text");
    argv.insert(argv.end(), actions.begin(), actions.end());
    std::vector<char *> pointers;
    for (auto &arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    try {
      using namespace kx::tool;
      const Parsed parsed = parseCommandLine(int(argv.size()), pointers.data());
      const kx::tool::Document document(bytes, "in.xml", kAutoEncoding, host);
      refuseDamaged(document);
      const Version2Client client(host, XML_ENC_UTF8);
      SpliceOptions options{parsed.request.plainText, false};
      options.onePassProof = onePass;
      return spliceEdits(document, host, client, parsed.request.actions, options);
    } catch (const kx::tool::Failure &failure) {
      if (getenv("KESTXML_FUZZ_VERBOSE")) fprintf(stderr, "refused: %s\n", failure.what());
      return std::nullopt;
    }
  }
};

Tool &tool() {
  static Tool *instance = [] {
    silenceOutput();
    return new Tool;
  }();
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input input(data, size);
  const uint8_t head = input.byte();
  const bool text = head & 0x80;
  const int count = 1 + head % 4;
  uint8_t choices[4][3] = {};
  for (int i = 0; i < count; ++i)
    for (uint8_t &choice : choices[i]) choice = input.byte();
  const std::string body(input.rest());
  if (body.find('\0') != std::string::npos || body.rfind("<?xml", 0) == 0) return 0;
  const std::string document = kDeclaration + body;
  Listing model = treeOf(document);
  if (model.empty()) return 0;

  // Step by step: each edit on the previous one's bytes.
  std::vector<std::string> actions;
  std::string before = document;
  for (int i = 0; i < count; ++i) {
    const std::optional<Edit> edit =
        chooseEdit(model, choices[i][0], choices[i][1], choices[i][2], text);
    if (!edit) return 0;
    actions.insert(actions.end(), edit->action.begin(), edit->action.end());
    const std::optional<std::string> after = tool().edit(before, edit->action, text, true);
    if (after != tool().edit(before, edit->action, text, false))
      fail("the one-pass proof and the whole tree's part ways", __FILE__, __LINE__);
    if (!after) break;
    if (!keepsTheRest(*edit, before, *after)) {
      fprintf(stderr, "edit %d changed bytes it does not name:", i + 1);
      for (const std::string &arg : edit->action) fprintf(stderr, " '%s'", arg.c_str());
      fprintf(stderr, "\n");
      show("before", decodeUtf8(before));
      show("after ", decodeUtf8(*after));
      fail("bytes outside the edit changed", __FILE__, __LINE__);
    }
    expectSame(comparable(model), comparable(treeOf(*after)), "edited tree");
    checkReadBack(before, *after);
    checkReadBack(*after, before);
    before = *after;
  }

  // All at once: refused, or the tree of every edit. Its bytes may differ
  // from the steps' (an element added and deleted again leaves "<p/>" as it
  // was; a text set twice is replaced whole), and one reading may refuse
  // what the steps did not (commenting out an element it added itself) and
  // take what they refused (a text an earlier step wrote as two CDATA
  // sections, set again).
  const std::optional<std::string> once = tool().edit(document, actions, text, true);
  if (once) expectSame(comparable(model), comparable(treeOf(*once)), "edit command's tree");
  return 0;
}
