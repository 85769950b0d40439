// Edits made on the file's own bytes. Each action changes the library's
// tree (through the records, as any client would) and is remembered; once
// all are done, the tree as changed is compared with the document as
// written, and every difference becomes a splice: a span of the file's
// bytes and what replaces it, in the file's encoding. Everything else is
// copied. Before anything is written, the spliced text is read back by the
// library and must give the changed tree.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/clients.hpp"
#include "edit/edit_action.hpp"
#include "host/host.hpp"
#include "read/document.hpp"
#include "select/query.hpp"

namespace kx::tool {

struct SpliceOptions {
  // Values are plain text: '&', '<' and the quote are written as references.
  bool plainText = false;
  // The trees of a successful edit are not released: the process ends next.
  bool leaveToExit = false;
  // Where the new bytes may go before they are proved: a sink that nothing
  // reads until the edit is committed (a temporary file). Given, they are
  // written there while they are read back.
  std::function<void(std::string_view)> stage = nullptr;
  // What the actions' expressions are read with (-N, --var).
  ExpressionBindings bindings = {};
  // The new text may be read back in one pass of the tool's own copy of
  // the library's reading stages (read_back.hpp), which builds no second
  // tree: only when the library loaded is the one those stages come from.
  bool onePassProof = false;
};

// The file's new bytes after the actions, in order (also given to the
// stage, when there is one); throws a Failure when an action is refused or
// the proof fails, and then nothing staged may be committed.
std::string spliceEdits(const Document &document, const Host &host, const Version2Client &client,
                        const std::vector<EditAction> &actions, const SpliceOptions &options);

// The actions made on the tree alone, which write then writes whole (an
// element commented out is marked for the writer, not taken out).
void rewriteEdits(const Document &document, const Host &host, const Version2Client &client,
                  const std::vector<EditAction> &actions, const SpliceOptions &options,
                  const std::function<void(XML_NODE2 *root)> &write);

// A value given as plain text, as XML text: "&" and "<" as references, and
// in an attribute value (quote given) that quote too.
std::string asMarkup(std::string_view text, char quote = 0);

}  // namespace kx::tool
