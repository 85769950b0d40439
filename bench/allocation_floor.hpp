// The allocation floor of a parsed tree: the blocks the parser allocates for
// it, in the order it allocates them (a node, its name, its attributes on
// entering it; its content when it closes), replayed with nothing else, and
// released in the reverse order, as FreeXMLData2 releases a tree. A parse
// cannot take less time than its floor on the same heap.
#pragma once

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

#include "KestXMLDrv.h"

namespace floorbench {

inline void stringSizes(const XML_STRING *s, std::vector<size_t> &sizes) {
  sizes.push_back(sizeof(XML_STRING));
  if (!s->Data) return;
  const size_t units = s->Encoding == XML_ENC_WCHAR ? wcslen(static_cast<const wchar_t *>(s->Data))
                                                    : strlen(static_cast<const char *>(s->Data));
  sizes.push_back((units + 1) * (s->Encoding == XML_ENC_WCHAR ? sizeof(wchar_t) : 1));
}

inline std::vector<size_t> allocationSizes(const XML_NODE2 *root) {
  std::vector<size_t> sizes;
  std::vector<std::pair<const XML_NODE2 *, bool>> todo{{root, false}};
  while (!todo.empty()) {
    auto [n, leaving] = todo.back();
    todo.pop_back();
    if (leaving) {
      stringSizes(n->Content, sizes);
      continue;
    }
    sizes.push_back(sizeof(XML_NODE2));
    stringSizes(n->Name, sizes);
    for (const XML_ATTRIBUTE2 *a = n->Attributes; a; a = a->Next) {
      sizes.push_back(sizeof(XML_ATTRIBUTE2));
      stringSizes(a->Name, sizes);
      stringSizes(a->Value, sizes);
    }
    if (n->Content) todo.push_back({n, true});
    std::vector<const XML_NODE2 *> children;
    for (const XML_NODE2 *c = n->Children; c; c = c->Next) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back({*it, false});
  }
  return sizes;
}

struct FloorTimes {
  double allocate, release;  // seconds
};

// One replay; blocks has room for every size and is not part of the timing.
inline FloorTimes replay(const std::vector<size_t> &sizes, std::vector<void *> &blocks) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  for (size_t i = 0; i < sizes.size(); ++i) blocks[i] = std::malloc(sizes[i]);
  const auto t1 = Clock::now();
  for (size_t i = sizes.size(); i-- > 0;) std::free(blocks[i]);
  const auto t2 = Clock::now();
  return {std::chrono::duration<double>(t1 - t0).count(),
          std::chrono::duration<double>(t2 - t1).count()};
}

}  // namespace floorbench
