/*
 * Runs one request from reading the document to committing the output. The record asked for
 * decides which client is built, and a single template then serves both, checking the document,
 * parsing it, carrying out the command and printing the result. Steps that just one record offers
 * are chosen at compile time. Failures leave as exceptions, which skip the final commit.
 */
#include "commands.hpp"

#include <string_view>

#include "clients.hpp"
#include "failure.hpp"
#include "input.hpp"
#include "output.hpp"
#include "output_size.hpp"
#include "refusal.hpp"

namespace kx::tool {

namespace {

template <class Unit>
const Unit *afterDeclaration(const Unit *text, const Unit *open, const Unit *close) {
  // The view is measured up to the terminating zero, so the text must have one.
  const std::basic_string_view<Unit> view(text);
  const auto end = view.starts_with(open) ? view.find(close) : view.npos;
  // The 2 steps over "?>" itself. In <?xml version="1.0"?><a/> the close is found at 19, so the
  // result starts at 21, at <a/>. Text without a declaration, or with one that does not close, is
  // returned from its start.
  return end == view.npos ? text : text + end + 2;
}

// The writers put the XML declaration first; a single element printed on
// its own is shown without it.
TextView withoutDeclaration(TextView text) {
  // Null data must not reach afterDeclaration, which measures the string.
  if (!text.data) return text;
  if (text.tag == XML_ENC_WCHAR) {
    return {text.tag, afterDeclaration(static_cast<const wchar_t *>(text.data), L"<?xml", L"?>")};
  }
  return {text.tag, afterDeclaration(static_cast<const char *>(text.data), "<?xml", "?>")};
}

template <class Client>
typename Client::Node *findOrFail(const Client &client, typename Client::Node *root,
                                  const std::string &name) {
  // Turning a null result into a document error here lets the callers use the node without a check
  // of their own.
  auto *node = client.find(root, name);
  if (!node) documentError("no element '" + name + "' on the chain of first children from the root");
  return node;
}

// The compact text of one element, without the siblings that follow it.
template <class Client>
auto writeAlone(const Client &client, typename Client::Node *node) {
  // The destructor puts the sibling link back after the text is made, and also when the writer
  // throws. Without it the siblings after the node would drop out of the tree and not be released
  // with it.
  struct Detach {
    typename Client::Node *node, *next;
    ~Detach() { node->Next = next; }
  } detach{node, node->Next};
  node->Next = nullptr;
  return client.write(node, Layout::Compact);
}

// Whether the command writes the document back (rather than a part of it
// or a listing).
bool writesDocument(Command command) {
  return command == Command::Format || command == Command::Compact ||
         command == Command::Comment || command == Command::Convert;
}

template <class Client>
void run(const Request &request, const Client &client, const Document &document, Output &output) {
  // Done before the parse, so that what this check refuses is reported ahead of any failure of the
  // parser.
  refuseDamaged(document);
  auto tree = client.parse(document);
  auto *root = tree.get();
  if (writesDocument(request.command)) noteDropped(document);
  const auto print = [&](TextView text) { output.text(text.tag, text.data); };
  // The tag pack is empty for Format and Comment, which write in the client's own encoding.
  // Convert passes one tag, which picks the three-argument write that the second record's client
  // has.
  const auto printIndented = [&](auto *node, auto... tag) {
    // The size is checked before the writer is called, so a refusal comes before the indented text
    // is built.
    checkIndentedSize(node, request.maxOutput, document.name());
    print(view(client.write(node, Layout::Indented, tag...)));
  };
  switch (request.command) {
    case Command::Format:
      printIndented(root);
      break;
    case Command::Compact:
      // The compact text holds no line break; end it like any text file.
      print(view(client.write(root, Layout::Compact)));
      output.lineEnd(client.tag());
      break;
    case Command::Get: {
      const std::string &name = request.operands[0];
      auto *node = findOrFail(client, root, name);
      // One operand prints the element, two print the value of the attribute named second.
      if (request.operands.size() == 2) {
        const std::string &attribute = request.operands[1];
        const auto value = client.attribute(node, attribute);
        if (!value) documentError("element '" + name + "' has no attribute '" + attribute + "'");
        print(*value);
      } else {
        print(withoutDeclaration(view(writeAlone(client, node))));
      }
      output.lineEnd(client.tag());
      break;
    }
    case Command::Comment: {
      auto *node = findOrFail(client, root, request.operands[0]);
      // A second operand is passed on even when it is empty; nullopt, for a comment without text,
      // stands for its absence.
      client.mark(node, request.operands.size() == 2
                            ? std::optional<std::string>(request.operands[1])
                            : std::nullopt);
      printIndented(root);
      break;
    }
    case Command::Dump:
      // Tested at compile time: the client without a print step still compiles, and the command
      // then ends in a document error. Convert below works the same way.
      if constexpr (requires { client.print(root, output); }) {
        client.print(root, output);
      } else {
        documentError("this record has no printer");
      }
      break;
    case Command::Convert:
      if constexpr (requires { client.convert(root, *request.target); }) {
        // The copy is a second tree with its own owner, so both it and the parsed tree are
        // released.
        auto copy = client.convert(root, *request.target);
        printIndented(copy.get(), *request.target);
      } else {
        documentError("this record cannot re-encode a tree");
      }
      break;
  }
}

}  // namespace

void runCommand(const Request &request, const Host &host) {
  Output output(request.output);
  const Document document(request.file, request.encoding, host);
  if (request.version1) {
    run(request, Version1Client(host), document, output);
  } else {
    // The auto reading hands the library 8-bit text for some files, but the
    // tree is worked on and written as UTF-8.
    const std::uint32_t tag = request.encoding == kAutoEncoding ? XML_ENC_UTF8 : request.encoding;
    run(request, Version2Client(host, tag), document, output);
  }
  // Reached when the command has finished; an exception from any step above passes it by.
  output.commit();
}

}  // namespace kx::tool
