// The figures that the library's speed targets are stated in, from one run:
//
//   parse    XMLParseDocv2, tags 1 and 2, in MB/s of the document, beside
//            libxml2, pugixml and tinyxml2, and as a multiple of the floor
//            (allocation_floor.hpp: the tree's own allocations replayed);
//   release  FreeXMLData2 over the floor's release of the same blocks;
//   write    NodeToXMLv2 and NodeToXMLv2wIndents_Comments against pugixml's
//            save writing the same text: pugixml's tree is read from our
//            output, so both sides produce the same document; and the time
//            of reading our tree's strings once, which no writer beats;
//   depth    t(1,000,000 deep) / t(100,000 deep);
//   broken   the same for a million start tags that never end, each inside
//            the one before.
//
// Every figure is taken cold and warm. Cold: malloc_trim(0) before each
// timed step, so the step maps its pages afresh, as a new process would;
// the best of a few such steps. Warm: the best of several steps after a
// first one of the same kind, whose release left the pages mapped: the
// heap is never trimmed but by the cold steps, and blocks up to 32 MB come
// from it rather than from mappings of their own. The page faults of our
// warm parse are shown to prove it.
//
// The corpora are the generated ones of parse_corpora.hpp, and the shared
// MIME database's freedesktop.org.xml where the machine has it. The
// indented text of a deep tree grows with the square of its depth, so deep
// trees are written compact only. Pin the run to one quiet core:
//
//   taskset -c 3 targets_bench [scale]   scale multiplies the corpus sizes
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "KestXMLDrv.h"
#include "allocation_floor.hpp"
#include "parse_corpora.hpp"
#include "peer_parsers.hpp"

namespace {

using peerbench::Clock;
using peerbench::seconds;

constexpr int kColdSteps = 3;
constexpr int kWarmSteps = 5;
constexpr uint32_t kTags[] = {XML_ENC_CHAR8, XML_ENC_UTF8};
constexpr const char *kMimeDatabase = "/usr/share/mime/packages/freedesktop.org.xml";

enum class Heap { Cold, Warm };
const char *nameOf(Heap h) { return h == Heap::Cold ? "cold" : "warm"; }

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// What one timed step measured: up to two phases (parse and release,
// allocate and free, ...), each in seconds, negative when it could not run;
// and the page faults of the whole step.
struct Step {
  double first = -1, second = -1;
  long faults = 0;
};

// The best of each phase over the steps of one heap state.
Step measure(Heap heap, const std::function<Step()> &step) {
  if (heap == Heap::Warm) step();
  Step best{1e30, 1e30, 0};
  for (int i = 0; i < (heap == Heap::Cold ? kColdSteps : kWarmSteps); ++i) {
    if (heap == Heap::Cold) malloc_trim(0);
    const long before = minorFaults();
    const Step s = step();
    const long faults = minorFaults() - before;
    if (s.first < 0) return Step{};
    best.first = std::min(best.first, s.first);
    best.second = std::min(best.second, s.second);
    best.faults = i == 0 ? faults : std::min(best.faults, faults);
  }
  return best;
}

struct Corpus {
  std::string name;
  std::string text;
  bool deep = false;
};

// Our parse and our release of what it made.
Step ours(const Corpus &c, uint32_t tag) {
  XML_STRING doc{tag, const_cast<char *>(c.text.c_str())};
  XML_NODE2 *root = nullptr;
  const auto t0 = Clock::now();
  const EFI_STATUS status = XMLParseDocv2(&gParserInternalXML2, &doc, &root);
  const auto t1 = Clock::now();
  if (status != EFI_SUCCESS) {
    std::fprintf(stderr, "XMLParseDocv2 refused %s with tag %u\n", c.name.c_str(), tag);
    std::exit(1);
  }
  FreeXMLData2(&gParserInternalXML2, root);
  const auto t2 = Clock::now();
  return {seconds(t0, t1), seconds(t1, t2)};
}

Step only(double t) { return {t, 0}; }

// ---------------------------------------------------------------------------
// Parse and release.

struct ParseRow {
  Step ours[2], floor[2];  // per tag: parse | release, allocate | free
  double libxml2, pugixml, tinyxml2;
};

ParseRow measureParse(const Corpus &c, Heap heap) {
  ParseRow r;
  for (int i = 0; i < 2; ++i) {
    std::vector<size_t> sizes;
    {
      XML_STRING doc{kTags[i], const_cast<char *>(c.text.c_str())};
      XML_NODE2 *root = nullptr;
      if (XMLParseDocv2(&gParserInternalXML2, &doc, &root) != EFI_SUCCESS) std::exit(1);
      sizes = floorbench::allocationSizes(root);
      FreeXMLData2(&gParserInternalXML2, root);
    }
    std::vector<void *> blocks(sizes.size());
    r.floor[i] = measure(heap, [&] {
      const floorbench::FloorTimes t = floorbench::replay(sizes, blocks);
      return Step{t.allocate, t.release};
    });
    r.ours[i] = measure(heap, [&] { return ours(c, kTags[i]); });
  }
  r.libxml2 = measure(heap, [&] { return only(peerbench::libxml2(c.text, c.deep)); }).first;
  r.pugixml = measure(heap, [&] { return only(peerbench::pugixml(c.text)); }).first;
  r.tinyxml2 = measure(heap, [&] { return only(peerbench::tinyxml2(c.text)); }).first;
  return r;
}

// A speed multiple: their time over ours (above 1: we are faster).
std::string times(double theirs, double mine) {
  char s[16];
  if (theirs <= 0 || mine <= 0) return "   n/a";
  std::snprintf(s, sizeof s, "%6.2f", theirs / mine);
  return s;
}
std::string rate(double mb, double t) {
  char s[16];
  if (t <= 0) return "   n/a";
  std::snprintf(s, sizeof s, "%6.0f", mb / t);
  return s;
}

void printParseHeader() {
  std::printf(
      "\nPARSE  MB/s of the document; xN: the peer's time over ours (above 1: ours is faster);"
      " /floor: our time over the floor's\n");
  std::printf(
      "%-9s %-4s %6s | %6s %6s | %6s %6s %6s | %6s %6s %6s | %6s %6s %6s | %7s %6s %6s | %8s\n",
      "corpus", "heap", "MB", "t1", "t2", "libxml", "pugi", "tiny", "t1xlib", "t1xpug", "t1xtin",
      "t2xlib", "t2xpug", "t2xtin", "floorms", "t1/fl", "t2/fl", "t1 flts");
}

void printParse(const Corpus &c, Heap heap, const ParseRow &r) {
  const double mb = c.text.size() / 1e6;
  const double t1 = r.ours[0].first, t2 = r.ours[1].first;
  std::printf(
      "%-9s %-4s %6.1f | %s %s | %s %s %s | %s %s %s | %s %s %s | %7.1f %s %s | %8ld\n",
      c.name.c_str(), nameOf(heap), mb, rate(mb, t1).c_str(), rate(mb, t2).c_str(),
      rate(mb, r.libxml2).c_str(), rate(mb, r.pugixml).c_str(), rate(mb, r.tinyxml2).c_str(),
      times(r.libxml2, t1).c_str(), times(r.pugixml, t1).c_str(), times(r.tinyxml2, t1).c_str(),
      times(r.libxml2, t2).c_str(), times(r.pugixml, t2).c_str(), times(r.tinyxml2, t2).c_str(),
      r.floor[0].first * 1e3, times(t1, r.floor[0].first).c_str(),
      times(t2, r.floor[1].first).c_str(), r.ours[0].faults);
}

void printReleaseHeader() {
  std::printf("\nRELEASE  FreeXMLData2 against the floor's release of the same blocks, ms\n");
  std::printf("%-9s %-4s | %9s %9s %6s | %9s %9s %6s\n", "corpus", "heap", "t1 free", "floor",
              "ratio", "t2 free", "floor", "ratio");
}

void printRelease(const Corpus &c, Heap heap, const ParseRow &r) {
  std::printf("%-9s %-4s |", c.name.c_str(), nameOf(heap));
  for (int i = 0; i < 2; ++i)
    std::printf(" %9.2f %9.2f %s |", r.ours[i].second * 1e3, r.floor[i].second * 1e3,
                times(r.ours[i].second, r.floor[i].second).c_str());
  std::printf("\n");
}

// ---------------------------------------------------------------------------
// Writing.

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void *data, size_t size) override {
    out.append(static_cast<const char *>(data), size);
  }
};

struct WriteCell {
  double ours = -1, pugixml = -1;
  size_t ourBytes = 0, pugiBytes = 0;
};

WriteCell measureWrite(XML_NODE2 *root, uint32_t tag, bool indented, Heap heap) {
  const auto op = indented ? NodeToXMLv2wIndents_Comments : NodeToXMLv2;
  WriteCell cell;
  std::string written;
  const Step mine = measure(heap, [&] {
    XML_STRING *out = nullptr;
    const auto t0 = Clock::now();
    const EFI_STATUS s = op(&gParserInternalXML2, root, tag, &out);
    const auto t1 = Clock::now();
    if (s != EFI_SUCCESS) return Step{};
    written.assign(static_cast<const char *>(out->Data));
    xmlstringfree(out);
    return only(seconds(t0, t1));
  });
  cell.ours = mine.first;
  cell.ourBytes = written.size();
  pugi::xml_document doc;
  if (!doc.load_buffer(written.data(), written.size())) return cell;
  const Step theirs = measure(heap, [&] {
    StringWriter w;
    const auto t0 = Clock::now();
    doc.save(w, indented ? "    " : "", indented ? pugi::format_indent : pugi::format_raw);
    const auto t1 = Clock::now();
    cell.pugiBytes = w.out.size();
    return only(seconds(t0, t1));
  });
  cell.pugixml = theirs.first;
  return cell;
}

// The least time any writer over our tree can take: every string of the
// tree read once, in document order, and nothing written.
size_t length(const XML_STRING *s) {
  return s && s->Data ? strlen(static_cast<const char *>(s->Data)) : 0;
}

double walk(const XML_NODE2 *root) {
  const auto t0 = Clock::now();
  size_t units = 0;
  std::vector<const XML_NODE2 *> open;
  for (const XML_NODE2 *n = root; n;) {
    units += length(n->Name);
    for (const XML_ATTRIBUTE2 *a = n->Attributes; a; a = a->Next)
      units += length(a->Name) + length(a->Value);
    if (n->Children) {
      open.push_back(n);
      n = n->Children;
      continue;
    }
    units += length(n->Content);
    while (!n->Next && !open.empty()) {
      n = open.back();
      open.pop_back();
      units += length(n->Name);
    }
    n = n->Next;
  }
  const auto t1 = Clock::now();
  if (units == 0) std::printf("(an empty tree)\n");
  return seconds(t0, t1);
}

struct WriteRow {
  WriteCell compact[2], indented[2];
  double walk;
};

WriteRow measureWrites(const Corpus &c, Heap heap) {
  WriteRow r;
  for (int i = 0; i < 2; ++i) {
    XML_STRING doc{kTags[i], const_cast<char *>(c.text.c_str())};
    XML_NODE2 *root = nullptr;
    if (XMLParseDocv2(&gParserInternalXML2, &doc, &root) != EFI_SUCCESS) std::exit(1);
    r.compact[i] = measureWrite(root, kTags[i], false, heap);
    if (!c.deep) r.indented[i] = measureWrite(root, kTags[i], true, heap);
    if (i == 0) r.walk = measure(heap, [&] { return only(walk(root)); }).first;
    FreeXMLData2(&gParserInternalXML2, root);
  }
  return r;
}

void printWriteHeader() {
  std::printf(
      "\nWRITE  ms for the same output (MB, ours/pugixml's, tag 1); xN: pugixml's save time over "
      "ours"
      " (above 1: ours is faster);\n       walk: every string of our tag-1 tree read once, the "
      "least any"
      " writer over it can take\n");
  std::printf("%-9s %-4s | %-45s | %-45s | %6s\n", "corpus", "heap",
              "compact: t1 t2 pugixml raw (MB) t1x t2x",
              "indented: t1 t2 pugixml indent (MB) t1x t2x", "walk");
}

void printWriteCells(const WriteCell (&cells)[2]) {
  if (cells[0].ours < 0) {
    std::printf(" %-45s |", "n/a");
    return;
  }
  std::printf(" %7.1f %7.1f %7.1f (%5.1f/%5.1f) %s %s |", cells[0].ours * 1e3, cells[1].ours * 1e3,
              cells[0].pugixml * 1e3, cells[0].ourBytes / 1e6, cells[0].pugiBytes / 1e6,
              times(cells[0].pugixml, cells[0].ours).c_str(),
              times(cells[1].pugixml, cells[1].ours).c_str());
}

void printWrite(const Corpus &c, Heap heap, const WriteRow &r) {
  std::printf("%-9s %-4s |", c.name.c_str(), nameOf(heap));
  printWriteCells(r.compact);
  printWriteCells(r.indented);
  std::printf(" %6.1f\n", r.walk * 1e3);
}

// ---------------------------------------------------------------------------
// The targets, each checked against the figures above: the ones missed are
// listed, the ones met counted.

struct Targets {
  int met = 0;
  std::vector<std::string> missed;

  void check(bool ok, const std::string &what, double value, const char *goal) {
    if (ok) {
      ++met;
      return;
    }
    char line[200];
    std::snprintf(line, sizeof line, "%-44s %6.2f (target %s)", what.c_str(), value, goal);
    missed.push_back(line);
  }
};

std::string label(const Corpus &c, Heap heap, const char *what, int tag) {
  return c.name + " " + nameOf(heap) + " " + what + " tag " + std::to_string(kTags[tag]);
}

// A peer comparison counts only where the floor leaves room for it: the
// time the target asks for exceeds the floor by more than a tenth.
void checkParse(Targets &t, const Corpus &c, Heap heap, const ParseRow &r) {
  for (int i = 0; i < 2; ++i) {
    const double mine = r.ours[i].first, floor = r.floor[i].first;
    if (c.name == "texts")
      t.check(r.pugixml >= mine, label(c, heap, "x pugixml", i), r.pugixml / mine, ">= 1");
    else
      t.check(mine <= 1.25 * floor, label(c, heap, "parse / floor", i), mine / floor, "<= 1.25");
    if (r.libxml2 > 0 && (c.deep || r.libxml2 / 2 > 1.1 * floor))
      t.check(r.libxml2 >= 2 * mine, label(c, heap, "x libxml2", i), r.libxml2 / mine, ">= 2");
    if (r.tinyxml2 > 0 && r.tinyxml2 > 1.1 * floor)
      t.check(r.tinyxml2 >= mine, label(c, heap, "x tinyxml2", i), r.tinyxml2 / mine, ">= 1");
    t.check(r.ours[i].second <= 1.3 * r.floor[i].second, label(c, heap, "FreeXMLData2 / floor", i),
            r.ours[i].second / r.floor[i].second, "<= 1.3");
  }
}

void checkWrite(Targets &t, const Corpus &c, Heap heap, const WriteRow &r) {
  for (int i = 0; i < 2; ++i) {
    t.check(r.compact[i].pugixml >= r.compact[i].ours, label(c, heap, "compact x pugixml", i),
            r.compact[i].pugixml / r.compact[i].ours, ">= 1");
    if (r.indented[i].ours > 0)
      t.check(r.indented[i].pugixml >= r.indented[i].ours, label(c, heap, "indented x pugixml", i),
              r.indented[i].pugixml / r.indented[i].ours, ">= 1");
  }
}

// ---------------------------------------------------------------------------

std::string readFile(const char *path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// The best of three parses of text, tree released untimed.
double measureParseOnce(const std::string &text, uint32_t tag) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    XML_STRING doc{tag, const_cast<char *>(text.c_str())};
    XML_NODE2 *root = nullptr;
    const auto t0 = Clock::now();
    const EFI_STATUS s = XMLParseDocv2(&gParserInternalXML2, &doc, &root);
    const auto t1 = Clock::now();
    if (s == EFI_SUCCESS) FreeXMLData2(&gParserInternalXML2, root);
    best = std::min(best, seconds(t0, t1));
  }
  return best;
}

int main(int argc, char **argv) {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  auto mb = [scale](double m) { return static_cast<size_t>(m * scale * 1e6); };
  auto count = [scale](double n) { return static_cast<size_t>(n * scale); };
  std::vector<Corpus> corpora{
      {"records", parsebench::records(mb(20))},
      {"empty", parsebench::emptyElements(count(1e6))},
      {"texts", parsebench::longTexts(mb(20))},
      {"mixed", parsebench::mixed(mb(20))},
      {"deep100k", parsebench::deep(count(1e5)), true},
      {"deep1M", parsebench::deep(count(1e6)), true},
  };
  if (std::string mime = readFile(kMimeDatabase); !mime.empty())
    corpora.push_back({"mime-db", std::move(mime)});

  std::vector<ParseRow> parses[2];
  std::vector<WriteRow> writes[2];
  for (const Heap heap : {Heap::Cold, Heap::Warm}) {
    for (const Corpus &c : corpora) {
      parses[heap == Heap::Warm].push_back(measureParse(c, heap));
      writes[heap == Heap::Warm].push_back(measureWrites(c, heap));
    }
  }

  printParseHeader();
  for (size_t i = 0; i < corpora.size(); ++i)
    for (int h = 0; h < 2; ++h) printParse(corpora[i], h ? Heap::Warm : Heap::Cold, parses[h][i]);
  printReleaseHeader();
  for (size_t i = 0; i < corpora.size(); ++i)
    for (int h = 0; h < 2; ++h) printRelease(corpora[i], h ? Heap::Warm : Heap::Cold, parses[h][i]);
  printWriteHeader();
  for (size_t i = 0; i < corpora.size(); ++i)
    for (int h = 0; h < 2; ++h) printWrite(corpora[i], h ? Heap::Warm : Heap::Cold, writes[h][i]);

  auto indexOf = [&](const char *name) {
    return std::find_if(corpora.begin(), corpora.end(),
                        [&](const Corpus &c) { return c.name == name; }) -
           corpora.begin();
  };
  const auto small = indexOf("deep100k"), large = indexOf("deep1M");
  Targets targets;
  std::printf("\nDEPTH  t(deep1M) / t(deep100k), parse\n");
  for (int h = 0; h < 2; ++h)
    for (int t = 0; t < 2; ++t) {
      const double ratio = parses[h][large].ours[t].first / parses[h][small].ours[t].first;
      std::printf("%s tag %u: %.1f ms / %.1f ms = %.2f\n", h ? "warm" : "cold", kTags[t],
                  parses[h][large].ours[t].first * 1e3, parses[h][small].ours[t].first * 1e3,
                  ratio);
      targets.check(
          ratio <= 11,
          std::string("depth ratio ") + (h ? "warm" : "cold") + " tag " + std::to_string(kTags[t]),
          ratio, "<= 11");
    }

  std::printf("\nBROKEN  t(1,000,000 tags) / t(100,000 tags), parse, tag 2\n");
  for (const char *tag : {"<a ", "<a/", "<a x=\"", "<a x=\"1\"", "<a x=\"<b>\" "}) {
    double t[2];
    for (int i = 0; i < 2; ++i) {
      const std::string text = parsebench::brokenTags(count(i ? 1e6 : 1e5), tag);
      t[i] = measureParseOnce(text, 2);
    }
    std::printf("%-14s %.1f ms / %.1f ms = %.2f\n", tag, t[1] * 1e3, t[0] * 1e3, t[1] / t[0]);
    targets.check(t[1] / t[0] <= 11, std::string("broken tags ratio ") + tag, t[1] / t[0], "<= 11");
  }

  for (size_t i = 0; i < corpora.size(); ++i)
    for (int h = 0; h < 2; ++h) {
      checkParse(targets, corpora[i], h ? Heap::Warm : Heap::Cold, parses[h][i]);
      checkWrite(targets, corpora[i], h ? Heap::Warm : Heap::Cold, writes[h][i]);
    }
  std::printf("\nTARGETS  %d met, %zu missed:\n", targets.met, targets.missed.size());
  for (const std::string &line : targets.missed) std::printf("  %s\n", line.c_str());
  xmlCleanupParser();
  return 0;
}
