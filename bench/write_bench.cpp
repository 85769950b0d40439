// The writers on parsed trees, warm heap: NodeToXMLv2 and
// NodeToXMLv2wIndents_Comments (trees parsed with tags 1 and 2, written in
// the same tag) against libxml2 xmlDocDumpMemory, pugixml save (raw and
// indented) and tinyxml2 XMLPrinter (compact and indented), each on the
// tree its own parser made of the same document. Prints the best of a few
// runs as MB/s of output and the peers' time over ours (above 1: we are
// faster), then t(40 MB)/t(10 MB) on the records corpus.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/resource.h>
#include <tinyxml2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "KestXMLDrv.h"
#include "parse_corpora.hpp"

namespace {

// The parse benchmark's corpora. The indented text of the deep one grows
// with the square of its depth, so it is written compact only.
struct Corpus {
  std::string name;
  std::string text;
  bool deep = false;
};

std::vector<Corpus> writeCorpora() {
  return {
      {"records 20 MB", parsebench::records(20u << 20)},
      {"1M empty elements", parsebench::emptyElements(1000000)},
      {"long texts", parsebench::longTexts(20u << 20)},
      {"100k deep", parsebench::deep(100000), true},
      {"mixed content", parsebench::mixed(20u << 20)},
  };
}

constexpr int kRuns = 5;

struct Timing {
  double seconds = 0;  // best run; 0 when the writer could not run
  size_t bytes = 0;    // output of one run
};

// Best of kRuns after one warm-up; the body returns its output size.
Timing best(const std::function<size_t()> &body) {
  Timing t;
  t.bytes = body();
  double bestSeconds = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    t.bytes = body();
    bestSeconds =
        std::min(bestSeconds,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  t.seconds = bestSeconds;
  return t;
}

struct OurTree {
  XML_NODE2 *root = nullptr;
  OurTree(const std::string &text, uint32_t tag) {
    XML_STRING doc{tag, const_cast<char *>(text.c_str())};
    if (gParserInternalXML2.XMLParseDocv2(&gParserInternalXML2, &doc, &root) != EFI_SUCCESS)
      root = nullptr;
  }
  ~OurTree() {
    if (root) FreeXMLData2(nullptr, root);
  }
};

Timing ours(XML_NODE2 *root, uint32_t tag, bool indented) {
  if (!root) return {};
  const auto op = indented ? NodeToXMLv2wIndents_Comments : NodeToXMLv2;
  return best([&] {
    XML_STRING *out = nullptr;
    if (op(&gParserInternalXML2, root, tag, &out) != EFI_SUCCESS) return size_t{0};
    const size_t n = strlen(static_cast<const char *>(out->Data));
    xmlstringfree(out);
    return n;
  });
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void *data, size_t size) override {
    out.append(static_cast<const char *>(data), size);
  }
};

struct Row {
  const char *writer;
  Timing t;
};

void printRow(const Row &r, const Timing *pugi, const Timing *libxml) {
  if (r.t.seconds == 0) {
    std::printf("  %-34s %10s\n", r.writer, "n/a");
    return;
  }
  std::printf("  %-34s %8.1f MB %8.1f ms %8.0f MB/s", r.writer, r.t.bytes / 1e6, r.t.seconds * 1e3,
              r.t.bytes / 1e6 / r.t.seconds);
  if (pugi && pugi->seconds > 0) std::printf("   pugixml/ours %5.2f", pugi->seconds / r.t.seconds);
  if (libxml && libxml->seconds > 0)
    std::printf("   libxml2/ours %5.2f", libxml->seconds / r.t.seconds);
  std::printf("\n");
}

void benchCorpus(const Corpus &c) {
  std::printf("%s (%.1f MB of input)\n", c.name.c_str(), c.text.size() / 1e6);
  const bool indent = !c.deep;

  xmlDocPtr xdoc = xmlReadMemory(c.text.data(), static_cast<int>(c.text.size()), "corpus.xml",
                                 nullptr, XML_PARSE_NOBLANKS | XML_PARSE_HUGE);
  const Timing libxml = xdoc ? best([&] {
    xmlChar *out = nullptr;
    int n = 0;
    xmlDocDumpMemory(xdoc, &out, &n);
    xmlFree(out);
    return static_cast<size_t>(n);
  })
                             : Timing{};
  if (xdoc) xmlFreeDoc(xdoc);

  pugi::xml_document pdoc;
  const bool pugiParsed = pdoc.load_buffer(c.text.data(), c.text.size());
  // A new text per run, as every other writer here makes one.
  auto pugiSave = [&](const char *indentText, unsigned flags) {
    return best([&] {
      StringWriter w;
      pdoc.save(w, indentText, flags);
      return w.out.size();
    });
  };
  const Timing pugiRaw = pugiParsed ? pugiSave("", pugi::format_raw) : Timing{};
  const Timing pugiIndent = pugiParsed && indent ? pugiSave("    ", pugi::format_indent) : Timing{};
  pdoc.reset();

  tinyxml2::XMLDocument tdoc;
  const bool tinyParsed = tdoc.Parse(c.text.data(), c.text.size()) == tinyxml2::XML_SUCCESS;
  auto tinyPrint = [&](bool compact) {
    return best([&] {
      tinyxml2::XMLPrinter printer(nullptr, compact);
      tdoc.Print(&printer);
      return static_cast<size_t>(printer.CStrSize() - 1);
    });
  };
  const Timing tinyCompact = tinyParsed ? tinyPrint(true) : Timing{};
  const Timing tinyIndent = tinyParsed && indent ? tinyPrint(false) : Timing{};
  tdoc.Clear();

  OurTree t1(c.text, XML_ENC_CHAR8), t2(c.text, XML_ENC_UTF8);
  printRow({"NodeToXMLv2, tag 1", ours(t1.root, XML_ENC_CHAR8, false)}, &pugiRaw, &libxml);
  printRow({"NodeToXMLv2, tag 2", ours(t2.root, XML_ENC_UTF8, false)}, &pugiRaw, &libxml);
  if (indent) {
    printRow({"NodeToXMLv2wIndents_Comments, tag 1", ours(t1.root, XML_ENC_CHAR8, true)},
             &pugiIndent, &libxml);
    printRow({"NodeToXMLv2wIndents_Comments, tag 2", ours(t2.root, XML_ENC_UTF8, true)},
             &pugiIndent, &libxml);
  }
  printRow({"libxml2 xmlDocDumpMemory", libxml}, nullptr, nullptr);
  printRow({"pugixml save raw", pugiRaw}, nullptr, nullptr);
  if (indent) printRow({"pugixml save indented", pugiIndent}, nullptr, nullptr);
  printRow({"tinyxml2 XMLPrinter compact", tinyCompact}, nullptr, nullptr);
  if (indent) printRow({"tinyxml2 XMLPrinter indented", tinyIndent}, nullptr, nullptr);
  std::printf("\n");
}

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Page faults per write, over one more round of the runs.
long faultsOfOneWrite(XML_NODE2 *root, uint32_t tag, bool indented) {
  const long before = minorFaults();
  (void)ours(root, tag, indented);
  return (minorFaults() - before) / (kRuns + 1);
}

// A result below the allocator's mmap threshold (32 MB) reuses the pages
// the last one left; a larger one is fresh memory that faults in page by
// page. The 20 MB point shows the cost per byte once both are fresh.
void scaling() {
  const size_t sizes[] = {10, 20, 40};
  std::printf(
      "scaling, records corpus: t(10, 20, 40 MB), t(40)/t(10), t(40)/t(20), page faults per "
      "write\n");
  for (uint32_t tag : {XML_ENC_CHAR8, XML_ENC_UTF8}) {
    for (bool indented : {false, true}) {
      double seconds[3];
      long faults[3];
      for (int i = 0; i < 3; ++i) {
        OurTree tree(parsebench::records(sizes[i] << 20), tag);
        seconds[i] = ours(tree.root, tag, indented).seconds;
        faults[i] = faultsOfOneWrite(tree.root, tag, indented);
      }
      std::printf("  %-30s tag %u  %6.1f %6.1f %6.1f ms   %.2f   %.2f   %ld %ld %ld\n",
                  indented ? "NodeToXMLv2wIndents_Comments" : "NodeToXMLv2", tag, seconds[0] * 1e3,
                  seconds[1] * 1e3, seconds[2] * 1e3, seconds[2] / seconds[0],
                  seconds[2] / seconds[1], faults[0], faults[1], faults[2]);
    }
  }
}

}  // namespace

// "write_bench scaling" runs the scaling part alone.
int main(int argc, char **argv) {
  if (argc < 2 || std::strcmp(argv[1], "scaling") != 0)
    for (const Corpus &c : writeCorpora()) benchCorpus(c);
  scaling();
  xmlCleanupParser();
  return 0;
}
