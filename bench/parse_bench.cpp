// Parse throughput on generated corpora: XMLParseDocv2 with tags 1, 2 and
// 4 beside libxml2 (xmlReadMemory), pugixml (load_buffer) and tinyxml2
// (Parse), in MB/s of the document's bytes, and our speed as a multiple of
// each peer's. "Cold" is a fresh process's first parse (each one runs in a
// child forked before anything was parsed, so the heap has not been
// grown yet); "warm" is the best of a few repeats after a first parse of
// the same document, also in a child of its own.
// A peer that refuses a corpus (tinyxml2 limits the depth) shows 0 MB/s.
//
// The floor is the time of just the allocations our tree needs (same sizes,
// same order), and the parse time is shown as a multiple of it. The
// records corpus is also parsed at 10 and 40 MB for the scaling ratio.
//
//   parse_bench [scale]     scale multiplies every corpus size (default 1)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KestXMLDrv.h"
#include "allocation_floor.hpp"
#include "parse_corpora.hpp"
#include "peer_parsers.hpp"

namespace {

using namespace parsebench;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// ---------------------------------------------------------------------------
// Parsers: each parses the corpus once and releases what it made; only the
// parse is timed.

struct Corpus {
  std::string name;
  std::string text;
  std::vector<wchar_t> wide;
  bool deep = false;
};

using Parser = std::function<double(const Corpus &)>;

double ours(const Corpus &c, uint32_t tag) {
  XML_STRING doc{tag, tag == XML_ENC_WCHAR
                          ? static_cast<void *>(const_cast<wchar_t *>(c.wide.data()))
                          : static_cast<void *>(const_cast<char *>(c.text.data()))};
  XML_NODE2 *root = nullptr;
  const auto t0 = Clock::now();
  const EFI_STATUS status = XMLParseDocv2(&gParserInternalXML2, &doc, &root);
  const auto t1 = Clock::now();
  if (status != EFI_SUCCESS) {
    std::fprintf(stderr, "XMLParseDocv2 failed on %s\n", c.name.c_str());
    std::exit(1);
  }
  FreeXMLData2(nullptr, root);
  return seconds(t0, t1);
}

double libxml2(const Corpus &c) { return peerbench::libxml2(c.text, c.deep); }
double pugi(const Corpus &c) { return peerbench::pugixml(c.text); }
double tiny(const Corpus &c) { return peerbench::tinyxml2(c.text); }

double floorTime(const std::vector<size_t> &sizes, std::vector<void *> &blocks) {
  return floorbench::replay(sizes, blocks).allocate;
}

// ---------------------------------------------------------------------------
// Cold: one run in a child forked from a parent that has parsed nothing, so
// the heap is as a fresh process finds it. Warm: the best of some repeats
// here, each starting from the heap that releasing the last tree left.

template <class T>
std::vector<T> inChild(const std::function<std::vector<T>()> &run) {
  std::fflush(stdout);
  int pipeFd[2];
  if (pipe(pipeFd) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFd[0]);
    const std::vector<T> out = run();
    const size_t n = out.size();
    if (write(pipeFd[1], &n, sizeof n) != sizeof n) _exit(1);
    const char *p = reinterpret_cast<const char *>(out.data());
    for (size_t left = n * sizeof(T); left;) {
      const ssize_t w = write(pipeFd[1], p, left);
      if (w <= 0) _exit(1);
      p += w, left -= static_cast<size_t>(w);
    }
    _exit(0);
  }
  close(pipeFd[1]);
  size_t n = 0;
  std::vector<T> out;
  if (read(pipeFd[0], &n, sizeof n) == sizeof n) {
    out.resize(n);
    char *p = reinterpret_cast<char *>(out.data());
    for (size_t left = n * sizeof(T); left;) {
      const ssize_t r = read(pipeFd[0], p, left);
      if (r <= 0) break;
      p += r, left -= static_cast<size_t>(r);
    }
  }
  close(pipeFd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
  return out;
}

double cold(const std::function<double()> &run) {
  const std::vector<double> t = inChild<double>([&] { return std::vector<double>{run()}; });
  return t.empty() ? -1 : t[0];
}

// Each warm figure is taken in a child of its own too: releasing a tree of
// small blocks leaves the allocator's free lists in an order that gets
// worse with every cycle, so runs made one after another in one process
// would not start from the same heap.
double warm(const std::function<double()> &run, int repeats) {
  return cold([&] {
    run();
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) best = std::min(best, run());
    return best;
  });
}

struct Row {
  double t1, t2, t4, xml, pugi, tiny, floor;
};

Row measureRow(const Corpus &c, const std::vector<size_t> &sizes, bool isCold, int repeats) {
  std::vector<void *> blocks(sizes.size());
  auto time = [&](const std::function<double()> &run) {
    return isCold ? cold(run) : warm(run, repeats);
  };
  Row r;
  r.t1 = time([&] { return ours(c, XML_ENC_CHAR8); });
  r.t2 = time([&] { return ours(c, XML_ENC_UTF8); });
  r.t4 = time([&] { return ours(c, XML_ENC_WCHAR); });
  r.xml = time([&] { return libxml2(c); });
  r.pugi = time([&] { return pugi(c); });
  r.tiny = time([&] { return tiny(c); });  // a refusal (tinyxml2 limits depth) shows as 0
  // Warm, the floor starts from the heap a released tree leaves, as a parse does.
  r.floor = time([&] {
    if (!isCold) ours(c, XML_ENC_CHAR8);
    return floorTime(sizes, blocks);
  });
  return r;
}

void print(const Corpus &c, const char *mode, const Row &r) {
  const double mb = c.text.size() / 1e6;
  auto rate = [mb](double t) { return t > 0 ? mb / t : 0.0; };
  auto ratio = [](double peer, double t) { return peer > 0 ? peer / t : 0.0; };
  std::printf(
      "%-7s %-4s %5.1f MB | MB/s ours t1 %6.1f t2 %6.1f t4 %6.1f | libxml2 %6.1f pugixml %6.1f "
      "tinyxml2 %6.1f"
      " | speed t1: %4.2fx libxml2 %4.2fx pugixml %4.2fx tinyxml2 | t2: %4.2fx %4.2fx %4.2fx"
      " | floor %6.1f ms, t1 %4.2fx t2 %4.2fx\n",
      c.name.c_str(), mode, mb, rate(r.t1), rate(r.t2), rate(r.t4), rate(r.xml), rate(r.pugi),
      rate(r.tiny), ratio(r.xml, r.t1), ratio(r.pugi, r.t1), ratio(r.tiny, r.t1),
      ratio(r.xml, r.t2), ratio(r.pugi, r.t2), ratio(r.tiny, r.t2), r.floor * 1e3, r.t1 / r.floor,
      r.t2 / r.floor);
}

Corpus make(std::string name, std::string text, bool isDeep = false) {
  Corpus c{std::move(name), std::move(text), {}, isDeep};
  c.wide.assign(c.text.begin(), c.text.end());  // the corpora are ASCII
  c.wide.push_back(0);
  return c;
}

}  // namespace

int main(int argc, char **argv) {
  const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  auto mb = [scale](double m) { return static_cast<size_t>(m * scale * 1e6); };
  std::vector<Corpus> corpora;
  corpora.push_back(make("records", records(mb(20))));
  corpora.push_back(make("empty", emptyElements(static_cast<size_t>(1e6 * scale))));
  corpora.push_back(make("texts", longTexts(mb(20))));
  corpora.push_back(make("deep", deep(static_cast<size_t>(1e5 * scale)), true));
  corpora.push_back(make("mixed", mixed(mb(20))));
  const Corpus small = make("rec10", records(mb(10))), large = make("rec40", records(mb(40)));
  // The floor's sizes come from a parse made in a child, so this process
  // stays unparsed for the cold runs.
  std::vector<std::vector<size_t>> sizes;
  for (const Corpus &c : corpora)
    sizes.push_back(inChild<size_t>([&] {
      XML_STRING doc{XML_ENC_CHAR8, const_cast<char *>(c.text.data())};
      XML_NODE2 *root = nullptr;
      XMLParseDocv2(&gParserInternalXML2, &doc, &root);
      return floorbench::allocationSizes(root);
    }));
  std::vector<Row> coldRows;
  for (size_t i = 0; i < corpora.size(); ++i)
    coldRows.push_back(measureRow(corpora[i], sizes[i], true, 0));
  std::vector<std::string> scaling;
  for (uint32_t tag : {XML_ENC_CHAR8, XML_ENC_UTF8}) {
    const double t10 = cold([&] { return ours(small, tag); }),
                 t40 = cold([&] { return ours(large, tag); });
    char line[160];
    std::snprintf(line, sizeof line,
                  "scaling cold tag %u: t(40 MB) %.1f ms / t(10 MB) %.1f ms = %.2f\n", tag,
                  t40 * 1e3, t10 * 1e3, t40 / t10);
    scaling.push_back(line);
  }
  for (size_t i = 0; i < corpora.size(); ++i) {
    print(corpora[i], "cold", coldRows[i]);
    print(corpora[i], "warm", measureRow(corpora[i], sizes[i], false, 3));
  }
  for (const std::string &line : scaling) std::fputs(line.c_str(), stdout);
  for (uint32_t tag : {XML_ENC_CHAR8, XML_ENC_UTF8}) {
    const double t10 = warm([&] { return ours(small, tag); }, 2),
                 t40 = warm([&] { return ours(large, tag); }, 2);
    std::printf("scaling warm tag %u: t(40 MB) %.1f ms / t(10 MB) %.1f ms = %.2f\n", tag, t40 * 1e3,
                t10 * 1e3, t40 / t10);
  }
  xmlCleanupParser();
  return 0;
}
