// The debug listings on standard output, one for both tree forms: the
// form says how a string is shown and whether a node has a content line.
// A listing holds the stream's lock (flockfile) from start to end.
#pragma once

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include "tree/tree_form.hpp"
#include "tree/tree_walk.hpp"

namespace kx {

// One character in the locale's multibyte encoding; what the locale cannot
// represent becomes '?' rather than cutting the line short.
inline void putLocaleCharacter(uint32_t c, mbstate_t &state) noexcept {
  if (c < 0x80) {
    putc_unlocked(static_cast<int>(c), stdout);
    return;
  }
  char bytes[MB_LEN_MAX];
  const size_t n = c > static_cast<uint32_t>(WCHAR_MAX)
                       ? static_cast<size_t>(-1)
                       : wcrtomb(bytes, static_cast<wchar_t>(c), &state);
  if (n == static_cast<size_t>(-1)) {
    state = mbstate_t{};
    putc_unlocked('?', stdout);
  } else {
    fwrite_unlocked(bytes, 1, n, stdout);
  }
}

// The caller's prefix and then four spaces per level below it.
inline void putIndent(const wchar_t *prefix, size_t depth) noexcept {
  mbstate_t state{};
  for (const wchar_t *c = prefix; *c; ++c) putLocaleCharacter(static_cast<uint32_t>(*c), state);
  static constexpr char kSpaces[] =
      "                                                                ";
  for (size_t spaces = depth * 4; spaces;) {
    const size_t n = spaces < sizeof kSpaces - 1 ? spaces : sizeof kSpaces - 1;
    fwrite_unlocked(kSpaces, 1, n, stdout);
    spaces -= n;
  }
}

template <class Form>
class Listing {
 public:
  explicit Listing(const wchar_t *prefix) noexcept : prefix_(prefix) { flockfile(stdout); }
  ~Listing() { funlockfile(stdout); }
  Listing(const Listing &) = delete;
  Listing &operator=(const Listing &) = delete;

  // A missing record prints as "(null)", so the line is still there.
  template <class Text>
  void line(size_t depth, const char *label, const Text *text) noexcept {
    heading(depth, label);
    if (text)
      Form::show(text);
    else
      fputs_unlocked("(null)", stdout);
    putc_unlocked('\n', stdout);
  }
  void heading(size_t depth, const char *label) noexcept {
    putIndent(prefix_, depth);
    fputs_unlocked(label, stdout);
  }
  template <class Attribute>
  void attributes(const Attribute *a, size_t depth) noexcept {
    for (; a; a = a->Next) {
      line(depth, "Name   : ", a->Name);
      line(depth, "Value  : ", a->Value);
    }
  }

  // Per node: name, content, attributes one level deeper, then the
  // children heading; the walk brings the children next and the later
  // siblings after the whole subtree.
  template <class Node>
  bool enter(const Node *node) noexcept {
    line(depth_, "Name   : ", node->Name);
    if (Form::hasContentLine(node)) line(depth_, "Content: ", node->Content);
    if (node->Attributes) {
      heading(depth_, "Attributes:\n");
      attributes(node->Attributes, depth_ + 1);
    }
    if (node->Children) heading(depth_, "Children:\n");
    return true;
  }
  void down() noexcept { ++depth_; }
  void up() noexcept { --depth_; }

 private:
  const wchar_t *prefix_;
  size_t depth_ = 0;
};

template <class Node>
void printNodes(const Node *node, const wchar_t *prefix) noexcept {
  if (!node || !prefix) return;
  Listing<TreeForm<Node>> out(prefix);
  (void)walkInDocumentOrder(node, out);
}

template <class Node>
void printAttributes(const typename TreeForm<Node>::Attribute *attribute,
                     const wchar_t *prefix) noexcept {
  if (!attribute || !prefix) return;
  Listing<TreeForm<Node>>(prefix).attributes(attribute, 0);
}

}  // namespace kx
