#include "cli/commands.hpp"

#include <algorithm>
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
#include "output/wide_bytes.hpp"
#include "read/document.hpp"
#include "read/refusal.hpp"
#include "select/edit_targets.hpp"
#include "select/query.hpp"
#include "select/records.hpp"
#include "select/source_navigator.hpp"
#include "source/source_reading.hpp"
#include "xpath/expression.hpp"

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

// The values the command writes, checked as the document's encoding can
// write them (with the document none: as any can). A value set is checked
// as an attribute's where the expression ends in @NAME, and again for each
// attribute or text it changes once these are known.
void checkValues(const Request &request, const Repertoire &room, bool eightBitTree) {
  const auto &operands = request.operands;
  switch (request.command) {
    case Command::Set:
      checkValue(operands[1], earlyAttributeName(request) ? ValueKind::Attribute : ValueKind::Text,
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

// The expression a command works on, with the names and values it writes,
// checked before the document is read so that a usage error is reported as
// such whatever the file holds.
void checkOperands(const Request &request) {
  switch (request.command) {
    case Command::Get:
    case Command::Comment:
    case Command::Delete:
      checkExpression(request);
      break;
    case Command::Add:
      checkExpression(request);
      checkName(request.operands[1], NameKind::Element, nullptr, Repertoire());
      break;
    case Command::Set:
      checkExpression(request);
      if (const auto name = earlyAttributeName(request))
        checkName(*name, NameKind::Attribute, nullptr, Repertoire());
      break;
    default:
      break;
  }
}

bool takesExpression(Command command) {
  return command == Command::Get || command == Command::Comment || command == Command::Delete ||
         command == Command::Add || command == Command::Set;
}

// The document as written, its nodes numbered as the expressions see them.
struct Written {
  Written(const Document &document, XML_NODE2 *root)
      : source(source::readSource(document, root)), navigator(source) {}
  source::SourceDocument source;
  SourceNavigator navigator;
};

// What the expression gives: each node on its own (an element as its
// compact XML, an attribute or a text as written, or its string-value with
// --text), or the string of a scalar.
// An element printed alone, with the namespace declarations from above
// that it and its attributes use right after its name.
template <class Client, class Print>
void printElement(const Client &client, const Host &host, typename Client::Node *node,
                  Print print) {
  const auto written = writeAlone(client, node);
  const TextView text = withoutDeclaration(view(written));
  const std::string declarations = declarationsFromAbove(*node);
  if (declarations.empty() || !text.data) return print(text);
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
}

template <class Client>
void get(const Request &request, const Host &host, const Client &client, const Document &document,
         Output &output) {
  // What is printed, in order: texts, or elements by their place among the
  // elements (the document node as the root element's).
  struct Item {
    std::string text;
    std::optional<std::size_t> element;
  };
  std::vector<Item> items;
  std::size_t elements = 0;
  {
    // The document as written is let go before the tree is parsed, so the
    // two are never held at once.
    const Written written(document, nullptr);
    const SourceNavigator &navigator = written.navigator;
    const xpath::Value value =
        readExpression(request, navigator.rootNamespaces()).evaluate(navigator);
    if (value.type() != xpath::Type::NodeSet) {
      items.push_back({xpath::toString(navigator, value), std::nullopt});
    } else if (value.nodes().empty()) {
      documentError("nothing in " + document.name() + " matches '" + expressionText(request) + "'");
    }
    elements = written.source.elements().size();
    for (const xpath::Node node :
         value.type() == xpath::Type::NodeSet ? value.nodes() : xpath::NodeSet{}) {
      const xpath::NodeKind kind =
          node.ns ? xpath::NodeKind::Namespace : navigator.kind(node.index);
      if (!request.textValues && kind == xpath::NodeKind::Document) {
        items.push_back({{}, 0});
      } else if (!request.textValues && kind == xpath::NodeKind::Element) {
        items.push_back({{}, elementRank(written.source, node.index)});
      } else if (!request.textValues && kind == xpath::NodeKind::Text) {
        items.push_back({navigator.written(node.index), std::nullopt});
      } else if (!request.textValues && kind == xpath::NodeKind::Attribute) {
        items.push_back({written.source.utf8(written.source[node.index].inner), std::nullopt});
      } else {
        items.push_back({xpath::stringValue(navigator, node), std::nullopt});
      }
    }
  }
  typename Client::Tree tree{nullptr, {}};
  std::vector<typename Client::Node *> records;
  for (const Item &item : items) {
    if (!item.element) {
      output.text(XML_ENC_UTF8, item.text.c_str());
      output.itemEnd(XML_ENC_UTF8, request.nulSeparated);
      continue;
    }
    if (records.empty()) {
      tree = client.parse(document);
      records = elementRecords(tree.get(), elements, document.name());
    }
    printElement(client, host, records[*item.element],
                 [&](TextView text) { output.text(text.tag, text.data); });
    output.itemEnd(client.tag(), request.nulSeparated);
  }
}

void edit(const Request &request, const Host &host, const Version2Client &client, XML_NODE2 *root,
          const Document &document) {
  const Written written(document, root);
  const std::vector<EditTarget> targets = editTargets(request, written.navigator, document.name());
  const TreeBuilders builders(host);
  TreeEditor editor(builders, client.tag(), root);
  const Repertoire &room = document.repertoire();
  for (const EditTarget &target : targets) {
    std::vector<XML_NODE2 *> elements;
    for (const source::NodeId id : target.elements) {
      elements.push_back(written.source[id].record.element);
      if (!elements.back()) documentError(document.name() + ": an element selected has no record");
    }
    // The names an edit puts into the tree, each where it is put; the value
    // as what it becomes.
    const bool attribute = target.path.selects == Selects::Attribute;
    if (request.command == Command::Set) {
      checkValue(request.operands[1], attribute ? ValueKind::Attribute : ValueKind::Text, false,
                 room);
    }
    for (const XML_NODE2 *element : elements) {
      if (request.command == Command::Add) {
        checkName(request.operands[1], NameKind::Element, element, room);
      } else if (request.command == Command::Set && attribute) {
        checkName(target.path.attribute, NameKind::Attribute, element, room);
      }
    }
    switch (request.command) {
      case Command::Set:
        editor.set(target.path, elements, request.operands[1]);
        break;
      case Command::Add:
        editor.add(elements, request.operands[1],
                   request.operands.size() == 3 ? std::optional<std::string>(request.operands[2])
                                                : std::nullopt);
        break;
      case Command::Delete:
        editor.remove(target.path, elements);
        break;
      default:
        break;
    }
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
void run(const Request &request, const Host &host, const Client &client, const Document &document,
         Output &output, std::string &lossNote) {
  refuseDamaged(document);
  if (request.command == Command::Get) return get(request, host, client, document, output);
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
      break;
    case Command::Comment: {
      const std::optional<std::string> text = request.operands.size() == 2
                                                  ? std::optional<std::string>(request.operands[1])
                                                  : std::nullopt;
      std::vector<typename Client::Node *> marked;
      {
        XML_NODE2 *tied = nullptr;
        if constexpr (std::is_same_v<typename Client::Node, XML_NODE2>) tied = root;
        const Written written(document, tied);
        const auto records =
            elementRecords(root, written.source.elements().size(), document.name());
        // comment selects elements only, so there is one target.
        const std::vector<EditTarget> targets =
            editTargets(request, written.navigator, document.name());
        for (const source::NodeId id : targets.front().elements)
          marked.push_back(records[elementRank(written.source, id)]);
      }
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
        edit(request, host, client, root, document);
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

void runCommand(const Request &given, const Host &host) {
  if (given.command == Command::Check && !given.lenient) return checkWellFormed(given);
  if (given.strict) {
    if (const auto fault = xmlcheck::checkFile(given.file, given.file)) documentError(*fault);
  }
  // The expression and the variables compare with the document's text as
  // the library decodes it: bytes that are no UTF-8 read as it reads them.
  Request request = given;
  const auto decoded = [&](const std::string &text) {
    return utf8FromWide(host.strings().wide(text, true));
  };
  if (takesExpression(request.command)) request.operands[0] = decoded(request.operands[0]);
  for (auto &[name, value] : request.variables) value = decoded(value);
  checkOperands(request);
  checkValues(request, Repertoire(), false);
  Output output(request.output, {request.inPlace, request.force});
  const Document document(request.file, request.encoding, host);
  checkValues(request, document.repertoire(), request.encoding == XML_ENC_CHAR8);
  std::string lossNote;
  if (const auto &narrowing = document.narrowing()) {
    narrowOrRefuse(document.name() + ":" + std::to_string(narrowing->at.line) + ":" +
                       std::to_string(narrowing->at.column),
                   narrowing->first, narrowing->shown, narrowing->count, request, lossNote);
  }
  if (request.version1) {
    run(request, host, Version1Client(host), document, output, lossNote);
  } else {
    // The auto reading hands the library 8-bit text for some files, but the
    // tree is worked on and written as UTF-8.
    const std::uint32_t tag = request.encoding == kAutoEncoding ? XML_ENC_UTF8 : request.encoding;
    run(request, host, Version2Client(host, tag), document, output, lossNote);
  }
  output.commit();
  // Only once the document is written is anything left out of it.
  if (writesTheDocument(request.command)) noteDropped(document);
  if (!lossNote.empty()) std::fprintf(stderr, "kestxml: %s\n", lossNote.c_str());
}

}  // namespace kx::tool
