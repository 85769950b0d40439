#include "cli/commands.hpp"

#include <cstdio>
#include <string_view>

#include "check/file.hpp"
#include "clients/clients.hpp"
#include "host/failure.hpp"
#include "nodes/builders.hpp"
#include "nodes/edits.hpp"
#include "nodes/in_scope.hpp"
#include "nodes/listing.hpp"
#include "nodes/narrowing.hpp"
#include "nodes/path.hpp"
#include "nodes/selection.hpp"
#include "nodes/values.hpp"
#include "output/output.hpp"
#include "output/output_size.hpp"
#include "read/document.hpp"
#include "read/refusal.hpp"

namespace kx::tool {

namespace {

template <class Unit>
const Unit *afterWriterDeclaration(const Unit *text, const Unit *open, const Unit *close) {
  const std::basic_string_view<Unit> view(text);
  const auto end = view.starts_with(open) ? view.find(close) : view.npos;
  return end == view.npos ? text : text + end + 2;
}

// The writers put the XML declaration first; a single element printed on
// its own is shown without it.
TextView withoutDeclaration(TextView text) {
  if (!text.data) return text;
  if (text.tag == XML_ENC_WCHAR) {
    return {text.tag,
            afterWriterDeclaration(static_cast<const wchar_t *>(text.data), L"<?xml", L"?>")};
  }
  return {text.tag, afterWriterDeclaration(static_cast<const char *>(text.data), "<?xml", "?>")};
}

// The compact text of one element, without the siblings that follow it.
template <class Client>
auto writeAlone(const Client &client, typename Client::Node *node) {
  struct Detach {
    typename Client::Node *node, *next;
    ~Detach() { node->Next = next; }
  } detach{node, node->Next};
  node->Next = nullptr;
  return client.write(node, WriteStyle::Compact);
}

// The path a command works on, with the names and values it writes, checked
// before the document is read so that a usage error is reported as such
// whatever the file holds.
std::optional<Path> pathOf(const Request &request) {
  switch (request.command) {
    case Command::Get: {
      Path path = parsePath(request.operands[0]);
      return request.operands.size() == 2 ? withAttribute(std::move(path), request.operands[1])
                                          : path;
    }
    case Command::Comment:
    case Command::Add: {
      Path path = parsePath(request.operands[0]);
      if (path.selects != Selects::Elements) {
        usageError(std::string(request.command == Command::Add ? "add" : "comment") +
                   " needs a path to elements, not to " +
                   (path.selects == Selects::Text ? "text()" : "an attribute"));
      }
      if (request.command == Command::Add) {
        checkName(request.operands[1], NameKind::Element, nullptr, Repertoire());
      }
      return path;
    }
    case Command::Delete: {
      Path path = parsePath(request.operands[0]);
      if (path.selects == Selects::Text)
        usageError("delete removes elements or attributes, not text()");
      return path;
    }
    case Command::Set: {
      Path path = parsePath(request.operands[0]);
      if (path.selects == Selects::Attribute) {
        checkName(path.attribute, NameKind::Attribute, nullptr, Repertoire());
      }
      return path;
    }
    default:
      return std::nullopt;
  }
}

// The values the command writes, checked as the document's encoding can
// write them (with the document none: as any can).
void checkValues(const Request &request, const std::optional<Path> &path, const Repertoire &room,
                 bool eightBitTree) {
  const auto &operands = request.operands;
  switch (request.command) {
    case Command::Set:
      checkValue(operands[1],
                 path->selects == Selects::Attribute ? ValueKind::Attribute : ValueKind::Text,
                 false, room);
      break;
    case Command::Add:
      if (operands.size() == 3) checkValue(operands[2], ValueKind::Text, false, room);
      break;
    case Command::Comment:
      if (operands.size() == 2) {
        checkValue(operands[1], ValueKind::Comment, false, room, eightBitTree);
      }
      break;
    default:
      break;
  }
}

// The names an edit puts into the tree, each where it is put.
void checkNames(const Request &request, const Path &path, const std::vector<XML_NODE2 *> &where,
                const Repertoire &room) {
  for (const XML_NODE2 *element : where) {
    if (request.command == Command::Add) {
      checkName(request.operands[1], NameKind::Element, element, room);
    } else if (request.command == Command::Set && path.selects == Selects::Attribute) {
      checkName(path.attribute, NameKind::Attribute, element, room);
    }
  }
}

// The elements found, or a document error when there are none.
template <class Node>
std::vector<Node *> orFail(std::vector<Node *> elements, const Path &path,
                           const Document &document) {
  if (elements.empty())
    documentError("nothing in " + document.name() + " matches '" + path.text + "'");
  return elements;
}

template <class Client>
void get(const Client &client, const Host &host, const Path &path,
         const std::vector<typename Client::Node *> &found, Output &output) {
  const auto print = [&](TextView text) {
    output.text(text.tag, text.data);
    output.lineEnd(client.tag());
  };
  for (auto *node : found) {
    switch (path.selects) {
      case Selects::Elements: {
        const auto written = writeAlone(client, node);
        const TextView text = withoutDeclaration(view(written));
        const std::string declarations = declarationsFromAbove(*node);
        if (declarations.empty() || !text.data) {
          print(text);
          break;
        }
        // The declarations go right after the element's name.
        const std::string name = NodesOf<typename Client::Node>::name(*node);
        if (text.tag == XML_ENC_WCHAR) {
          std::wstring wide(static_cast<const wchar_t *>(text.data));
          wide.insert(1 + host.strings().wide(name, true).size(),
                      host.strings().wide(declarations, true));
          print({text.tag, wide.c_str()});
        } else {
          std::string bytes(static_cast<const char *>(text.data));
          bytes.insert(1 + name.size(), declarations);
          print({text.tag, bytes.c_str()});
        }
        break;
      }
      case Selects::Attribute: {
        // Every selected element has the attribute; nothing found prints as an empty value.
        const auto value = client.attribute(node, path.attribute);
        print(value ? *value : TextView{client.tag(), nullptr});
        break;
      }
      case Selects::Text:
        if constexpr (std::is_same_v<typename Client::Node, XML_NODE2>) {
          print({node->Content->Encoding, node->Content->Data});
        } else {
          print({XML_ENC_CHAR8, node->Content});
        }
        break;
    }
  }
}

void edit(const Request &request, const Path &path, const Host &host, const Version2Client &client,
          XML_NODE2 *root, const Document &document) {
  const TreeBuilders builders(host);
  TreeEditor editor(builders, client.tag(), root);
  switch (request.command) {
    case Command::Set: {
      // An attribute is set on every element reached, whether it had it or not.
      const auto reached = orFail(reachedElements(path, root, host.strings()), path, document);
      checkNames(request, path, reached, document.repertoire());
      editor.set(path, reached, request.operands[1]);
      break;
    }
    case Command::Add: {
      const auto parents = orFail(selectedElements(path, root, host.strings()), path, document);
      checkNames(request, path, parents, document.repertoire());
      editor.add(parents, request.operands[1],
                 request.operands.size() == 3 ? std::optional<std::string>(request.operands[2])
                                              : std::nullopt);
      break;
    }
    case Command::Delete:
      editor.remove(path, orFail(selectedElements(path, root, host.strings()), path, document));
      break;
    default:
      break;
  }
}

// What to do instead of an indented text too large to write, for the command in use.
std::string compactInstead(Command command) {
  const std::string name(commandName(command));
  switch (command) {
    case Command::Format:
      return "'kestxml compact' writes it without indentation";
    case Command::Set:
    case Command::Add:
    case Command::Delete:
      return "'kestxml " + name + " --compact' writes it without indentation";
    default:
      return "'kestxml " + name + "' writes only indented text: give a larger --max-output";
  }
}

// Characters above U+00FF that 8-bit text would turn into '?': refused
// with their place, or with --lossy written so and named (the note is kept
// for after the write).
void narrowOrRefuse(const std::string &where, char32_t first, const std::string &shown,
                    std::size_t count, const Request &request, std::string &lossNote) {
  const std::string character = describedCharacter(first, shown);
  if (!request.lossy) {
    documentError(where + ": " + character +
                  " is above U+00FF, which 8-bit text cannot hold; --lossy writes it as '?'");
  }
  lossNote = std::to_string(count) + (count == 1 ? " character" : " characters") +
             " above U+00FF written as '?', the first " + character + " at " + where;
}

// A written 8-bit document names its encoding: the writer's declaration
// names none, which a reader takes for UTF-8.
std::string declaringEncoding(const char *text, const std::string &encoding) {
  constexpr std::string_view kBare = R"(<?xml version="1.0"?>)";
  std::string_view whole(text ? text : "");
  if (!whole.starts_with(kBare)) return std::string(whole);
  return R"(<?xml version="1.0" encoding=")" + encoding + R"("?>)" +
         std::string(whole.substr(kBare.size()));
}

template <class Client>
void run(const Request &request, const std::optional<Path> &path, const Host &host,
         const Client &client, const Document &document, Output &output, std::string &lossNote) {
  refuseDamaged(document);
  auto tree = client.parse(document);
  auto *root = tree.get();
  const auto print = [&](TextView text) {
    const std::optional<std::string> encoding = request.command == Command::Convert
                                                    ? std::optional<std::string>("ISO-8859-1")
                                                    : document.eightBitEncoding();
    if (text.tag != XML_ENC_CHAR8 || !encoding) return output.text(text.tag, text.data);
    const std::string declared = declaringEncoding(static_cast<const char *>(text.data), *encoding);
    output.text(text.tag, declared.c_str());
  };
  const auto printIndented = [&](auto *node, auto... tag) {
    checkIndentedSize(node, request.maxOutput, document.name(), compactInstead(request.command));
    print(view(client.write(node, WriteStyle::Indented, tag...)));
  };
  const auto printCompact = [&] {
    print(view(client.write(root, WriteStyle::Compact)));
    output.lineEnd(client.tag());
  };
  switch (request.command) {
    case Command::Format:
      printIndented(root);
      break;
    case Command::Compact:
      printCompact();
      break;
    case Command::Get:
      get(client, host, *path,
          orFail(selectedElements(*path, root, host.strings()), *path, document), output);
      break;
    case Command::Comment: {
      const std::optional<std::string> text = request.operands.size() == 2
                                                  ? std::optional<std::string>(request.operands[1])
                                                  : std::nullopt;
      const auto marked = orFail(selectedElements(*path, root, host.strings()), *path, document);
      // A document whose root lies in a comment has no element left to read.
      if (marked.front() == root) {
        documentError("the root element '" + NodesOf<typename Client::Node>::name(*root) +
                      "' cannot be commented out: the document would hold no element");
      }
      for (auto *node : marked) client.mark(node, text);
      printIndented(root);
      break;
    }
    case Command::Set:
    case Command::Add:
    case Command::Delete:
      // The command line refuses --v1 for edits: only the version-2 record gets here.
      if constexpr (std::is_same_v<Client, Version2Client>) {
        edit(request, *path, host, client, root, document);
        if (request.compact) {
          printCompact();
        } else {
          printIndented(root);
        }
      }
      break;
    case Command::List:
      listElements<NodesOf<typename Client::Node>>(root, [&](const std::string &line) {
        output.text(XML_ENC_UTF8, line.c_str());
        output.lineEnd(XML_ENC_UTF8);
      });
      break;
    case Command::Check:
      break;
    case Command::Dump:
      if constexpr (requires { client.print(root, output); }) {
        client.print(root, output);
      } else {
        documentError("this record has no printer");
      }
      break;
    case Command::Convert:
      if constexpr (requires { client.convert(root, *request.target); }) {
        if (*request.target == XML_ENC_CHAR8 && client.tag() != XML_ENC_CHAR8) {
          if (const auto narrowing = findTreeNarrowing(root)) {
            narrowOrRefuse(document.name() + ": " + narrowing->place, narrowing->first,
                           narrowing->shown, narrowing->count, request, lossNote);
          }
        }
        auto copy = client.convert(root, *request.target);
        printIndented(copy.get(), *request.target);
      } else {
        documentError("this record cannot re-encode a tree");
      }
      break;
  }
}

// check: the first error of a document that is not well-formed; of one that
// is, notes of what a whole-document write would refuse or leave out.
void checkWellFormed(const Request &request) {
  const std::string name = request.file == "-" ? "standard input" : request.file;
  const auto fault = xmlcheck::checkFile(request.file, name, [&](std::string_view text) {
    const Survey survey = surveyDocument(text, true);
    if (const auto &refusal = survey.refusal) {
      std::fprintf(stderr, "kestxml: %s:%zu:%zu: note: a whole-document write refuses it: %s\n",
                   name.c_str(), refusal->at.line, refusal->at.column, refusal->reason.c_str());
    }
    if (const std::string dropped = droppedParts(survey.dropped); !dropped.empty()) {
      std::fprintf(stderr, "kestxml: %s: note: a whole-document write leaves out %s\n",
                   name.c_str(), dropped.c_str());
    }
  });
  if (fault) documentError(*fault);
}

}  // namespace

void runCommand(const Request &request, const Host &host) {
  if (request.command == Command::Check && !request.lenient) return checkWellFormed(request);
  if (request.strict) {
    if (const auto fault = xmlcheck::checkFile(request.file, request.file)) documentError(*fault);
  }
  const std::optional<Path> path = pathOf(request);
  checkValues(request, path, Repertoire(), request.encoding == XML_ENC_CHAR8);
  Output output(request.output, {request.inPlace, request.force});
  const Document document(request.file, request.encoding, host);
  checkValues(request, path, document.repertoire(), request.encoding == XML_ENC_CHAR8);
  std::string lossNote;
  if (const auto &narrowing = document.narrowing()) {
    narrowOrRefuse(document.name() + ":" + std::to_string(narrowing->at.line) + ":" +
                       std::to_string(narrowing->at.column),
                   narrowing->first, narrowing->shown, narrowing->count, request, lossNote);
  }
  if (request.version1) {
    run(request, path, host, Version1Client(host), document, output, lossNote);
  } else {
    // The auto reading hands the library 8-bit text for some files, but the
    // tree is worked on and written as UTF-8.
    const std::uint32_t tag = request.encoding == kAutoEncoding ? XML_ENC_UTF8 : request.encoding;
    run(request, path, host, Version2Client(host, tag), document, output, lossNote);
  }
  output.commit();
  // Only once the document is written is anything left out of it.
  if (writesTheDocument(request.command)) noteDropped(document);
  if (!lossNote.empty()) std::fprintf(stderr, "kestxml: %s\n", lossNote.c_str());
}

}  // namespace kx::tool
