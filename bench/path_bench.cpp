// Matching kestxml's paths over parsed trees of two shapes and two sizes
// each: a wide tree (groups of ten siblings under one root) and a deep one
// (a single chain). Prints the time per element and how much longer the
// large tree took, which stays near the size ratio when a path costs one
// walk of the tree.
#include <chrono>
#include <cstdio>
#include <string>

#include "KestXMLDrv.h"
#include "nodes/path.hpp"
#include "nodes/path_match.hpp"

namespace {

std::string wideDocument(std::size_t groups) {
  std::string text = "<?xml version=\"1.0\"?><r>";
  for (std::size_t i = 0; i < groups; ++i) {
    text +=
        "<g><i a=\"1\"/><i a=\"2\"/><i a=\"3\"/><i a=\"4\"/><i a=\"5\"/><i a=\"6\"/><i a=\"7\"/>"
        "<i a=\"8\"/><i a=\"9\"/></g>";
  }
  return text + "</r>";
}

std::string deepDocument(std::size_t depth) {
  std::string text = "<?xml version=\"1.0\"?>";
  for (std::size_t i = 0; i < depth; ++i) text += "<g>";
  text += "<i a=\"9\"/>";
  for (std::size_t i = 0; i < depth; ++i) text += "</g>";
  return text;
}

XML_NODE2 *parse(const std::string &text) {
  XML_STRING document{XML_ENC_UTF8, const_cast<char *>(text.c_str())};
  XML_NODE2 *root = nullptr;
  if (XMLParseDocv2(&gParserInternalXML2, &document, &root) != EFI_SUCCESS) {
    std::fprintf(stderr, "parse failed\n");
    std::exit(1);
  }
  return root;
}

// The library's builders, linked here rather than looked up as the tool does.
const kx::tool::LibraryStrings kStrings(xmlstringfromUtf8, xmlstringfromchar8, xmlstringfree);

// Seconds for the best of three matches, and how many elements the steps reached.
double timeMatch(const kx::tool::Path &path, XML_NODE2 *root, std::size_t &found) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    kx::tool::PathMatcher<kx::tool::Version2Nodes> matcher(path, kStrings);
    found = matcher.elements(root).size();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  struct Shape {
    const char *name;
    std::string (*document)(std::size_t);
    std::size_t small, large, elementsPerUnit;
  };
  const Shape shapes[] = {
      {"wide", wideDocument, 100'000, 1'000'000, 10},
      {"deep", deepDocument, 100'000, 1'000'000, 1},
  };
  const char *paths[] = {"//i", "//g[2]/i[@a='9']", "/r/g/i/@a", "//g//i[1]", "//@a"};
  for (const Shape &shape : shapes) {
    XML_NODE2 *small = parse(shape.document(shape.small));
    XML_NODE2 *large = parse(shape.document(shape.large));
    const double elements = static_cast<double>(shape.large * shape.elementsPerUnit);
    std::printf("%s tree, %zu and %zu elements\n", shape.name, shape.small * shape.elementsPerUnit,
                shape.large * shape.elementsPerUnit);
    std::printf("  %-20s  %14s  %10s  %8s\n", "path", "ns per element", "reached", "time x");
    for (const char *text : paths) {
      const kx::tool::Path path = kx::tool::parsePath(text);
      std::size_t foundSmall = 0, foundLarge = 0;
      const double ts = timeMatch(path, small, foundSmall);
      const double tl = timeMatch(path, large, foundLarge);
      std::printf("  %-20s  %14.1f  %10zu  %8.1f\n", text, tl * 1e9 / elements, foundLarge,
                  tl / ts);
    }
    FreeXMLData2(&gParserInternalXML2, small);
    FreeXMLData2(&gParserInternalXML2, large);
  }
}
