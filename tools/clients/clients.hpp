// The tool as a client of the two records: each class offers the same
// small set of steps, called only through its record's slots, so that one
// implementation of every command serves both records.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "KestXMLDrv.h"
#include "host/host.hpp"
#include "output/output.hpp"
#include "read/document.hpp"

namespace kx::tool {

enum class WriteStyle { Compact, Indented };

// Text owned by the library's caller, by its encoding tag.
struct TextView {
  std::uint32_t tag;
  const void *data;
};

struct FreeBlock {
  void operator()(void *block) const { std::free(block); }
};

// Strings and texts the library hands out come from the C allocator.
struct FreeString {
  void operator()(XML_STRING *string) const {
    if (!string) return;
    std::free(string->Data);
    std::free(string);
  }
};

// Trees go back through their record's release slot.
template <class Record, class Node, class Release>
struct FreeTree {
  const Record *record;
  Release release;
  void operator()(Node *node) const { release(record, node); }
};

class Version2Client {
 public:
  using Node = XML_NODE2;
  using FreeTree = tool::FreeTree<KEST_EFI_XML_PROTOCOL2, XML_NODE2, KEST_XML2_FREE_DATA>;
  using Tree = std::unique_ptr<XML_NODE2, FreeTree>;
  using Text = std::unique_ptr<XML_STRING, FreeString>;

  Version2Client(const Host &host, std::uint32_t tag) : host_(host), tag_(tag) {}

  std::uint32_t tag() const { return tag_; }
  Tree parse(const Document &document) const;
  Text write(Node *node, WriteStyle style) const { return write(node, style, tag_); }
  Text write(Node *node, WriteStyle style, std::uint32_t tag) const;
  std::optional<TextView> attribute(Node *node, std::string_view name) const;
  void mark(Node *node, const std::optional<std::string> &text) const;
  Tree convert(Node *root, std::uint32_t target) const;
  // A tree this record releases (node may be null).
  Tree adopt(Node *node) const;

 private:
  const Host &host_;
  std::uint32_t tag_;
};

class Version1Client {
 public:
  using Node = XML_NODE;
  using FreeTree = tool::FreeTree<KEST_EFI_XML_PROTOCOL, XML_NODE, KEST_XML_FREE_DATA>;
  using Tree = std::unique_ptr<XML_NODE, FreeTree>;
  using Text = std::unique_ptr<char, FreeBlock>;

  explicit Version1Client(const Host &host) : host_(host) {}

  std::uint32_t tag() const { return XML_ENC_CHAR8; }
  Tree parse(const Document &document) const;
  Text write(Node *node, WriteStyle style) const;
  std::optional<TextView> attribute(Node *node, std::string_view name) const;
  void mark(Node *node, const std::optional<std::string> &text) const;
  void print(Node *node, Output &output) const;

 private:
  const Host &host_;
};

inline TextView view(const Version2Client::Text &text) { return {text->Encoding, text->Data}; }
inline TextView view(const Version1Client::Text &text) { return {XML_ENC_CHAR8, text.get()}; }

// A failed write, in words: the writers refuse only what cannot be written.
[[noreturn]] void writeFailed(EFI_STATUS status);

// Stops with a document error naming the failure and the status unless the
// call succeeded.
void check(EFI_STATUS status, const char *failure);

// Whether a search found something; a search that failed otherwise stops.
bool searchFound(EFI_STATUS status);

}  // namespace kx::tool
