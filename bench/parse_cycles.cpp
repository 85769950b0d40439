// Repeated parse and release of one large tree in one process: each cycle
// starts from the heap the last release left, so a release order that
// scatters the allocator's free lists shows as cycles getting slower.
//
//   parse_cycles [cycles] [scale]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KestXMLDrv.h"
#include "parse_corpora.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void cycles(const char *name, const std::string &text, int count) {
  XML_STRING doc{XML_ENC_CHAR8, const_cast<char *>(text.data())};
  std::printf("%-8s %5.1f MB, parse | release ms per cycle:", name, text.size() / 1e6);
  double firstParse = 0, lastParse = 0;
  for (int i = 0; i < count; ++i) {
    XML_NODE2 *root = nullptr;
    const auto t0 = Clock::now();
    if (XMLParseDocv2(&gParserInternalXML2, &doc, &root) != EFI_SUCCESS) std::exit(1);
    const auto t1 = Clock::now();
    FreeXMLData2(nullptr, root);
    const auto t2 = Clock::now();
    const double parse = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double release = std::chrono::duration<double, std::milli>(t2 - t1).count();
    if (i == 0) firstParse = parse;
    lastParse = parse;
    std::printf(" %.1f|%.1f", parse, release);
  }
  std::printf("\n  last/first parse %.2f\n", lastParse / firstParse);
}

}  // namespace

int main(int argc, char **argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 16;
  const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
  cycles("deep", parsebench::deep(static_cast<size_t>(1e5 * scale)), count);
  cycles("records", parsebench::records(static_cast<size_t>(20e6 * scale)), count);
  cycles("empty", parsebench::emptyElements(static_cast<size_t>(1e6 * scale)), count);
  return 0;
}
