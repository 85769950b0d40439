/*
 * Reads the layer order out of a readme's text and holds a set of files, given as paths and texts,
 * against it without touching the disk. check resolves the quoted includes of the files under src/
 * and tools/ to other files of the set and compares the folders at both ends by rank. It keeps the
 * resolved includes as edges, which a depth-first walk then searches for cycles. Broken rules are
 * gathered as lines, so one run reports them together.
 */
#include "include_rules.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

namespace kxtest::layers {
namespace {

std::string firstPart(const std::string &path) { return path.substr(0, path.find('/')); }

// The folder of the library a path lies in ("src/text/codec.hpp": text).
std::string roomOf(const std::string &path) {
  if (path.rfind("src/", 0) != 0) return {};
  const std::string rest = path.substr(4);
  // A file directly in src/ lies in no room: "src/a.hpp" gives an empty string, and check then
  // applies no rank to it.
  return rest.find('/') == std::string::npos ? std::string{} : firstPart(rest);
}

std::vector<std::string> quotedIncludes(const std::string &text) {
  // Names in angle brackets do not match, so system headers are never looked up among the files.
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, include)) found.push_back(m[1]);
  }
  return found;
}

// Where an include of a file resolves among the files, as a compiler with
// the project's include folders would look: beside the file, then in the
// file's tree (src/ or tools/), then in the public headers. Empty when it
// names none of the files.
std::string resolve(const std::string &from, const std::string &name,
                    const std::map<std::string, std::string> &files) {
  namespace fs = std::filesystem;
  const std::string tree = firstPart(from);
  const std::string candidates[] = {
      (fs::path(from).parent_path() / name).lexically_normal().generic_string(), tree + "/" + name,
      "include/" + name, "platform/include/" + name, "src/" + name};
  // The first hit wins, so the order of the candidates matters. From tools/cli/f.cpp, "g.hpp" is
  // found beside it, while "parse/d.hpp" falls through to src/parse/d.hpp.
  for (const std::string &c : candidates)
    if (files.count(c)) return c;
  return {};
}

}  // namespace

Order readOrder(const std::string &readme) {
  Order order;
  std::istringstream lines(readme);
  bool inSection = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("## ", 0) == 0) {
      // Any other "## " heading closes the section again; a "### " heading does not match the
      // prefix and leaves it as it was.
      inSection = line == "## Layers";
      continue;
    }
    if (!inSection || line.rfind("    ", 0) != 0) continue;
    std::istringstream words(line);
    std::set<std::string> rank;
    std::string word;
    words >> word;
    const bool tools = word == "tools:";
    if (!tools) rank.insert(word);
    while (words >> word) rank.insert(word);
    if (tools)
      order.toolRooms = rank;
    else
      order.ranks.push_back(rank);
  }
  return order;
}

std::vector<std::string> check(const Order &order,
                               const std::map<std::string, std::string> &files) {
  std::vector<std::string> broken;
  std::map<std::string, size_t> rankOf;
  for (size_t r = 0; r < order.ranks.size(); ++r)
    for (const std::string &room : order.ranks[r]) rankOf[room] = r;

  std::map<std::string, std::vector<std::string>> edges;
  std::set<std::string> unlisted;
  for (const auto &[path, text] : files) {
    const std::string tree = firstPart(path);
    if (tree != "src" && tree != "tools") continue;
    const std::string from = roomOf(path);
    // The insert stands last so that only unranked rooms enter the set, and each is reported once
    // however many files it has.
    if (tree == "src" && !from.empty() && !rankOf.count(from) && unlisted.insert(from).second)
      broken.push_back("src/" + from + " is not in the layer order");
    for (const std::string &name : quotedIncludes(text)) {
      const std::string target = resolve(path, name, files);
      if (target.empty()) {
        if (tree == "src") broken.push_back(path + " includes \"" + name + "\", which is no file");
        continue;
      }
      // Recorded before the same-room exit below, because two files of one room can form a cycle
      // too.
      edges[path].push_back(target);
      const std::string to = roomOf(target);
      if (to.empty() || to == from) continue;
      // The tool has a list instead of a rank. Between rooms, >= also refuses a neighbour: with
      // tree and parse both at rank 2, neither may include the other.
      if (tree == "tools") {
        if (!order.toolRooms.count(to))
          broken.push_back(path + " includes " + target + ": the tool may not use src/" + to);
      } else if (rankOf.count(from) && rankOf.count(to) && rankOf[to] >= rankOf[from]) {
        broken.push_back(path + " includes " + target + ": " + from + " may not use " + to);
      }
    }
  }

  // A cycle is an include met again while its own includes are being walked.
  enum class Mark { kNone, kOpen, kDone };
  // kNone must stay the first enumerator: operator[] gives an unseen file the value zero.
  std::map<std::string, Mark> marks;
  std::vector<std::string> trail;
  std::function<void(const std::string &)> visit = [&](const std::string &file) {
    marks[file] = Mark::kOpen;
    trail.push_back(file);
    // The recursion adds entries to edges while this loop runs; a std::map keeps references to its
    // elements valid through that.
    for (const std::string &next : edges[file]) {
      if (marks[next] == Mark::kOpen) {
        std::string cycle;
        // The trail holds just the open files, so next is in it. What led up to the cycle is cut
        // off: with trail e, b, a, h and next a, the line reads a -> h -> a.
        for (auto at = std::find(trail.begin(), trail.end(), next); at != trail.end(); ++at)
          cycle += *at + " -> ";
        broken.push_back("include cycle: " + cycle + next);
      } else if (marks[next] == Mark::kNone) {
        visit(next);
      }
    }
    trail.pop_back();
    marks[file] = Mark::kDone;
  };
  for (const auto &[path, text] : files)
    if (marks[path] == Mark::kNone) visit(path);
  return broken;
}

}  // namespace kxtest::layers
