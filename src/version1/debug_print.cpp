// The version-1 tree listing on standard output: one labelled line per
// name, content and value, four more spaces per level after the caller's
// prefix. The whole listing is written under one lock of the stream so
// that its lines do not interleave with those of other threads.
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "frame/tree_walk.hpp"

namespace kx::v1 {
namespace {

class Listing {
 public:
  explicit Listing(const wchar_t *prefix) noexcept : prefix_(prefix) { flockfile(stdout); }
  ~Listing() { funlockfile(stdout); }
  Listing(const Listing &) = delete;
  Listing &operator=(const Listing &) = delete;

  // A missing text is shown as "(null)" so that the line is still there.
  void line(size_t depth, const char *label, const char *text) noexcept {
    indent(depth);
    put(label);
    put(text ? text : "(null)");
    fputc_unlocked('\n', stdout);
  }
  void heading(size_t depth, const char *label) noexcept {
    indent(depth);
    put(label);
  }
  void attributes(const XML_ATTRIBUTE *attribute, size_t depth) noexcept {
    for (; attribute; attribute = attribute->Next) {
      line(depth, "Name   : ", attribute->Name);
      line(depth, "Value  : ", attribute->Value);
    }
  }

 private:
  static void put(const char *text) noexcept { fputs_unlocked(text, stdout); }

  // The prefix in the locale's multibyte form; a character the locale
  // cannot represent becomes '?' rather than cutting the line short.
  void indent(size_t depth) noexcept {
    mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (const wchar_t *c = prefix_; *c; ++c) {
      const size_t n = wcrtomb(bytes, *c, &state);
      if (n == static_cast<size_t>(-1)) {
        state = mbstate_t{};
        fputc_unlocked('?', stdout);
      } else {
        fwrite_unlocked(bytes, 1, n, stdout);
      }
    }
    static constexpr char kSpaces[] = "                                                                ";
    for (size_t spaces = depth * 4; spaces;) {
      const size_t n = spaces < sizeof kSpaces - 1 ? spaces : sizeof kSpaces - 1;
      fwrite_unlocked(kSpaces, 1, n, stdout);
      spaces -= n;
    }
  }

  const wchar_t *prefix_;
};

// Per node: name, content, attributes one level deeper, then the children
// heading; the walk brings the children next and the later siblings after
// the whole subtree.
class NodePrinter {
 public:
  explicit NodePrinter(Listing &out) noexcept : out_(out) {}
  bool enter(const XML_NODE *node) noexcept {
    out_.line(depth_, "Name   : ", node->Name);
    if (node->Content && *node->Content) out_.line(depth_, "Content: ", node->Content);
    if (node->Attributes) {
      out_.heading(depth_, "Attributes:\n");
      out_.attributes(node->Attributes, depth_ + 1);
    }
    if (node->Children) out_.heading(depth_, "Children:\n");
    return true;
  }
  void down() noexcept { ++depth_; }
  void up() noexcept { --depth_; }

 private:
  Listing &out_;
  size_t depth_ = 0;
};

}  // namespace
}  // namespace kx::v1

extern "C" {

void debugPrintNode2(const XML_NODE *Node, const wchar_t *Prefix) noexcept {
  if (!Node || !Prefix) return;
  kx::v1::Listing out(Prefix);
  kx::v1::NodePrinter printer(out);
  (void)kx::walkInDocumentOrder(Node, printer);
}

void debugPrintAttributes2(const XML_ATTRIBUTE *Attribute, const wchar_t *Prefix) noexcept {
  if (!Attribute || !Prefix) return;
  kx::v1::Listing out(Prefix);
  out.attributes(Attribute, 0);
}

void internalDebugPrintNode(const XML_NODE *Node) noexcept { debugPrintNode2(Node, L""); }

}  // extern "C"
