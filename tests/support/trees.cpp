/*
 * Builds trees of both node versions from nested plans, prints them as one line, lists their wrong
 * back links, and captures standard output. The two node types use the same member names, so one
 * set of templates serves both; they differ only in the make function that creates strings and in
 * the text overload that prints them. Capturing works on the file descriptor, and the value
 * startCapture returns must go to finishCapture to restore the output.
 */
#include "trees.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace kxtest {
namespace {

// A null text has to stay null, as strdup may not be given one; it later prints as ~ or, for a
// content, not at all.
char *copyOrNull(const char *text) { return text ? strdup(text) : nullptr; }

XML_STRING *string2(const char *text, uint32_t tag) {
  if (!text) return nullptr;
  auto *s = static_cast<XML_STRING *>(calloc(1, sizeof(XML_STRING)));
  s->Encoding = tag;
  if (tag == XML_ENC_WCHAR) {
    const size_t n = strlen(text);
    auto *w = static_cast<wchar_t *>(calloc(n + 1, sizeof(wchar_t)));
    // Each byte becomes one wide character without decoding, and the cast keeps 0xE9 from turning
    // into a negative value.
    for (size_t i = 0; i < n; ++i) w[i] = static_cast<unsigned char>(text[i]);
    s->Data = w;
  } else {
    // The bytes are stored as given under any other tag, so a plan meant for UTF-8 must already
    // hold UTF-8.
    s->Data = strdup(text);
  }
  return s;
}

template <class Node, class Make>
Node *build(const std::vector<NodePlan> &plans, Node *parent, Make make) {
  Node *first = nullptr, *prev = nullptr;
  for (const NodePlan &plan : plans) {
    auto *node = static_cast<Node *>(calloc(1, sizeof(Node)));
    node->Name = make(plan.name);
    node->Content = make(plan.content);
    node->Parent = parent;
    node->Prev = prev;
    (prev ? prev->Next : first) = node;
    prev = node;
    // The attribute type is taken from the node's own field, which lets the same code serve both
    // versions.
    decltype(node->Attributes) last = nullptr;
    for (auto [name, value] : plan.attributes) {
      auto *a = static_cast<decltype(last)>(calloc(1, sizeof(*last)));
      a->Name = make(name);
      a->Value = make(value);
      a->Prev = last;
      (last ? last->Next : node->Attributes) = a;
      last = a;
    }
    // The new node becomes the Parent of the whole chain below it. An empty plan list returns
    // null, which ends the recursion and leaves a leaf's Children null.
    node->Children = build(plan.children, node, make);
  }
  return first;
}

std::string text(const char *s) { return s ? '"' + std::string(s) + '"' : "~"; }
std::string text(const XML_STRING *s) {
  if (!s) return "~";
  std::string out;
  if (s->Data && s->Encoding == XML_ENC_WCHAR) {
    for (auto *w = static_cast<const wchar_t *>(s->Data); *w; ++w)
      out += *w > 0xFF ? '?' : static_cast<char>(*w);
  } else if (s->Data && (s->Encoding == XML_ENC_CHAR8 || s->Encoding == XML_ENC_UTF8)) {
    out = static_cast<const char *>(s->Data);
  }
  return '"' + out + '"';
}

template <class Node>
std::string describeChain(const Node *node) {
  std::string out;
  for (; node; node = node->Next) {
    out += text(node->Name);
    // The test is on the pointer, so an empty content still shows as ="" and only a null one is
    // left out.
    if (node->Content) out += "=" + text(node->Content);
    if (node->Attributes) {
      out += "[";
      for (auto *a = node->Attributes; a; a = a->Next)
        out += text(a->Name) + "=" + text(a->Value) + (a->Next ? " " : "");
      out += "]";
    }
    if (node->Children) out += "(" + describeChain(node->Children) + ")";
    if (node->Next) out += " ";
  }
  return out;
}

template <class Node>
std::string faults(const Node *node, const Node *parent) {
  std::string out;
  const Node *prev = nullptr;
  // Only Next and Children are followed, and Parent and Prev are compared with where the walk came
  // from. It goes on after a fault: a child b with a null Parent adds 'Parent of "b"; ' and its
  // siblings are still checked.
  for (; node; prev = node, node = node->Next) {
    const std::string where = text(node->Name);
    if (node->Parent != parent) out += "Parent of " + where + "; ";
    if (node->Prev != prev) out += "Prev of " + where + "; ";
    decltype(node->Attributes) last = nullptr;
    for (auto *a = node->Attributes; a; last = a, a = a->Next)
      if (a->Prev != last) out += "Prev of attribute " + text(a->Name) + "; ";
    out += faults<Node>(node->Children, node);
  }
  return out;
}

}  // namespace

XML_NODE *buildV1(const std::vector<NodePlan> &nodes) {
  return build<XML_NODE>(nodes, nullptr, copyOrNull);
}
XML_NODE2 *buildV2(const std::vector<NodePlan> &nodes, uint32_t tag) {
  return build<XML_NODE2>(nodes, nullptr, [tag](const char *s) { return string2(s, tag); });
}

std::string shapeOf(const XML_NODE *node) { return describeChain(node); }
std::string shapeOf(const XML_NODE2 *node) { return describeChain(node); }
std::string linkFaults(const XML_NODE *node, const XML_NODE *parent) {
  return faults(node, parent);
}
std::string linkFaults(const XML_NODE2 *node, const XML_NODE2 *parent) {
  return faults(node, parent);
}

int startCapture() {
  // Text still buffered from before would otherwise be written after the switch and end up in the
  // capture.
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  FILE *file = tmpfile();
  dup2(fileno(file), STDOUT_FILENO);
  // Closing the stream drops just its own descriptor; the temporary file stays open as standard
  // output until finishCapture replaces it.
  fclose(file);
  return saved;
}

std::string finishCapture(int saved) {
  // The flush must come while standard output is still the temporary file, or the buffered end of
  // the text would go to the restored output instead.
  fflush(stdout);
  std::string out;
  // The writes left the shared file offset at the end, where a read would return nothing.
  lseek(STDOUT_FILENO, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = read(STDOUT_FILENO, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return out;
}

}  // namespace kxtest
