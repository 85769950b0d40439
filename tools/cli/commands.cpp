#include "cli/commands.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "check/file.hpp"
#include "clients/clients.hpp"
#include "edit/splice_edit.hpp"
#include "edit/whole_document.hpp"
#include "host/failure.hpp"
#include "nodes/in_scope.hpp"
#include "nodes/listing.hpp"
#include "nodes/narrowing.hpp"
#include "nodes/values.hpp"
#include "output/output.hpp"
#include "output/output_size.hpp"
#include "output/wide_bytes.hpp"
#include "read/document.hpp"
#include "read/refusal.hpp"
#include "select/edit_targets.hpp"
#include "select/lifted.hpp"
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

// The expressions a command works on, checked before the document is read
// so that a usage error is reported as such whatever the file holds; and
// each action's names likewise.
void checkOperands(const Request &request) {
  const ExpressionBindings bindings = bindingsOf(request);
  for (const EditAction &action : request.actions) {
    checkExpression(action.path, bindings);
    if (action.before) checkExpression(*action.before, bindings);
    if (action.after) checkExpression(*action.after, bindings);
    if (action.kind == ActionKind::Add || action.kind == ActionKind::Rename)
      checkName(action.value, NameKind::Element, nullptr, Repertoire());
    if (action.kind == ActionKind::Set) {
      if (const auto attribute = earlyAttributeName(action.path, bindings))
        checkName(*attribute, NameKind::Attribute, nullptr, Repertoire());
    }
  }
  if (request.command == Command::Get) checkExpression(expressionText(request), bindings);
}

// The values the actions write, checked as the document's encoding can
// write them (with the document none: as any can).
void checkValues(const Request &request, const Repertoire &room, bool eightBitTree) {
  for (const EditAction &action : request.actions) {
    switch (action.kind) {
      case ActionKind::Set: {
        const bool attribute = earlyAttributeName(action.path, bindingsOf(request)).has_value();
        checkValue(action.value, attribute ? ValueKind::Attribute : ValueKind::Text,
                   request.plainText, room);
        break;
      }
      case ActionKind::Add:
        if (action.text) checkValue(*action.text, ValueKind::Text, request.plainText, room);
        break;
      case ActionKind::Comment:
        if (action.text) checkValue(*action.text, ValueKind::Comment, false, room, eightBitTree);
        break;
      default:
        break;
    }
  }
}

// The document as written, its nodes numbered as the expressions see them.
struct Written {
  explicit Written(const Document &document)
      : source(source::readSurveyed(document)), navigator(source) {}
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

// Whether the elements a get prints are few and small enough beside the
// whole document that reading each on its own is quicker than reading the
// whole tree: each costs its bytes and a fixed part of a small document's
// reading.
bool worthLifting(const source::SourceDocument &source, const std::vector<source::NodeId> &chosen) {
  constexpr std::size_t kEachCosts = 4096;
  std::size_t cost = 0;
  for (const source::NodeId id : chosen) cost += source[id].span.size() + kEachCosts;
  return cost <= source.text().text().size() / 4;
}

template <class Client>
void get(const Request &request, const Host &host, const Client &client, const Document &document,
         Output &output) {
  // What is printed, in order: texts, or elements by their place among the
  // elements (the document node as the root element's), each with its
  // record read on its own when that was quicker and read alike.
  struct Item {
    std::string text;
    std::optional<std::size_t> element;
    std::optional<LiftedRecord<Client>> lifted;
  };
  std::vector<Item> items;
  std::size_t elements = 0;
  {
    // The document as written is let go before the tree is parsed, so the
    // two are never held at once.
    const Written written(document);
    const SourceNavigator &navigator = written.navigator;
    const xpath::Value value =
        readExpression(request, navigator.rootNamespaces()).evaluate(navigator);
    if (value.type() != xpath::Type::NodeSet) {
      items.push_back({xpath::toString(navigator, value), std::nullopt, std::nullopt});
    } else if (value.nodes().empty()) {
      documentError("nothing in " + document.name() + " matches '" + expressionText(request) + "'");
    }
    elements = written.source.elements().size();
    std::vector<source::NodeId> chosen;
    for (const xpath::Node node :
         value.type() == xpath::Type::NodeSet ? value.nodes() : xpath::NodeSet{}) {
      const xpath::NodeKind kind =
          node.ns ? xpath::NodeKind::Namespace : navigator.kind(node.index);
      std::string text;
      if (!request.plainText && kind == xpath::NodeKind::Document) {
        items.push_back({{}, 0, std::nullopt});
        chosen.push_back(written.source.root());
        continue;
      } else if (!request.plainText && kind == xpath::NodeKind::Element) {
        items.push_back({{}, elementRank(written.source, node.index), std::nullopt});
        chosen.push_back(node.index);
        continue;
      } else if (!request.plainText && kind == xpath::NodeKind::Text) {
        text = navigator.written(node.index);
      } else if (!request.plainText && kind == xpath::NodeKind::Attribute) {
        text = written.source.utf8(written.source[node.index].inner);
      } else {
        text = xpath::stringValue(navigator, node);
      }
      items.push_back({std::move(text), std::nullopt, std::nullopt});
    }
    if (!chosen.empty() && worthLifting(written.source, chosen)) {
      std::size_t k = 0;
      for (Item &item : items) {
        if (!item.element) continue;
        item.lifted =
            liftRecord(client, host, written.source, document, request.encoding, chosen[k++]);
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
    if (!item.lifted && records.empty()) {
      tree = client.parse(document);
      records = elementRecords(tree.get(), elements, document.name());
    }
    printElement(client, host, item.lifted ? item.lifted->record : records[*item.element],
                 [&](TextView text) { output.text(text.tag, text.data); });
    output.itemEnd(client.tag(), request.nulSeparated);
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
    case Command::Comment:
    case Command::Rename:
    case Command::Edit:
      return "'kestxml " + name + " --compact' writes it without indentation";
    default:
      return "'kestxml " + name + "' writes only indented text: give a larger --max-output";
  }
}

// A successful edit leaves its trees to the end of the process, which is
// quicker than releasing millions of blocks; under the leak checker every
// block is released as usual.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeaveTreesToExit = false;
#else
constexpr bool kLeaveTreesToExit = true;
#endif

// Whether a whole-document write keeps the input's prolog and epilog: one
// through the version-2 record of a file read in its own encoding.
bool keepsProlog(const Request &request) {
  return !request.version1 &&
         (request.encoding == kAutoEncoding || request.encoding == XML_ENC_WCHAR);
}

// An edit through the version-2 record: spliced into the file's own bytes,
// or with --rewrite the whole tree written as format or compact writes it.
void edit(const Request &request, const Host &host, const Version2Client &client,
          const Document &document, Output &output, std::optional<WholeDocument> &whole) {
  SpliceOptions options{request.plainText, kLeaveTreesToExit};
  options.bindings = bindingsOf(request);
  // The library installed beside the tool reads as the tool's own stages do.
  options.onePassProof = !host.chosen();
  if (!request.rewrite) {
    if (output.staged()) options.stage = [&](std::string_view bytes) { output.bytes(bytes); };
    const std::string bytes = spliceEdits(document, host, client, request.actions, options);
    if (!options.stage) output.bytes(bytes);
    return;
  }
  rewriteEdits(document, host, client, request.actions, options, [&](XML_NODE2 *root) {
    if (keepsProlog(request)) whole.emplace(document, request.lossy);
    const auto print = [&](TextView text, bool lineEnd) {
      if (whole) return whole->write(output, text, host);
      output.text(text.tag, text.data);
      if (lineEnd) output.lineEnd(client.tag());
    };
    if (request.compact) {
      print(view(client.write(root, WriteStyle::Compact)), true);
    } else {
      checkIndentedSize(root, request.maxOutput, document.name(), compactInstead(request.command));
      print(view(client.write(root, WriteStyle::Indented)), false);
    }
  });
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
         Output &output, std::optional<WholeDocument> &whole, std::string &lossNote) {
  // get surveys the document in the reading that makes its model.
  if (request.command == Command::Get) return get(request, host, client, document, output);
  refuseDamaged(document);
  auto tree = client.parse(document);
  auto *root = tree.get();
  const bool writesWhole = request.command == Command::Format ||
                           request.command == Command::Compact ||
                           request.command == Command::Convert;
  if (writesWhole && keepsProlog(request)) whole.emplace(document, request.lossy);
  const auto print = [&](TextView text) {
    const std::optional<std::string> encoding = request.command == Command::Convert
                                                    ? std::optional<std::string>("ISO-8859-1")
                                                    : document.eightBitEncoding();
    std::string declared;
    if (text.tag == XML_ENC_CHAR8 && encoding) {
      declared = declaringEncoding(static_cast<const char *>(text.data), *encoding);
      text.data = declared.c_str();
    }
    if (whole) return whole->write(output, text, host);
    output.text(text.tag, text.data);
  };
  const auto printIndented = [&](auto *node, auto... tag) {
    checkIndentedSize(node, request.maxOutput, document.name(), compactInstead(request.command));
    print(view(client.write(node, WriteStyle::Indented, tag...)));
  };
  const auto printCompact = [&] {
    if (whole) return print(view(client.write(root, WriteStyle::Compact)));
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
        const Written written(document);
        const Selection selected =
            selectForEdit(request.actions.front().path, ActionKind::Comment, written.navigator,
                          written.navigator.rootNamespaces(), bindingsOf(request), document.name());
        const auto records =
            elementRecords(root, written.source.elements().size(), document.name());
        for (const std::uint32_t element : selected.elements)
          marked.push_back(records[elementRank(written.source, element)]);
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
    case Command::Rename:
    case Command::Edit:
      break;  // edited by edit(), through the version-2 record only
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

// check: the first error of a document that is not well-formed. Of one that
// is, what a whole-document write would refuse or leave out is named as a
// note, which does not change the answer. The checker's own count does for a
// plain document; one with something a write may refuse is read as a write
// reads it (not standard input, which is read once).
void checkWellFormed(const Request &request, const Host &host) {
  const std::string name = request.file == "-" ? "standard input" : request.file;
  xmlcheck::Shape shape;
  if (const auto fault = xmlcheck::checkFile(request.file, name, &shape)) documentError(*fault);
  if (!shape.doubtful || request.file == "-") {
    noteNotHeld(name, shape.comments, shape.instructions);
    return;
  }
  try {
    const Document document(request.file, request.encoding, host);
    refuseDamaged(document);
    WholeDocument(document, false).note();
  } catch (const Failure &refused) {
    std::fprintf(stderr, "kestxml: note: a whole-document write refuses it: %s\n", refused.what());
  }
}

}  // namespace

void runCommand(const Request &given, const Host &host) {
  if (given.command == Command::Check && !given.lenient) return checkWellFormed(given, host);
  if (given.strict) {
    if (const auto fault = xmlcheck::checkFile(given.file, given.file)) documentError(*fault);
  }
  // An expression and its variables compare with the document's text as
  // the library decodes it: bytes that are no UTF-8 read as it reads them.
  Request request = given;
  const auto decoded = [&](const std::string &text) {
    return utf8FromWide(host.strings().wide(text, true));
  };
  if (request.command == Command::Get) request.operands[0] = decoded(request.operands[0]);
  for (EditAction &action : request.actions) {
    action.path = decoded(action.path);
    for (auto *beside : {&action.before, &action.after})
      if (*beside) **beside = decoded(**beside);
  }
  for (auto &[name, value] : request.variables) value = decoded(value);
  checkOperands(request);
  checkValues(request, Repertoire(), request.encoding == XML_ENC_CHAR8);
  Output output(request.output, {request.inPlace, request.force});
  const Document document(request.file, request.encoding, host);
  checkValues(request, document.repertoire(), request.encoding == XML_ENC_CHAR8);
  std::string lossNote;
  if (const auto &narrowing = document.narrowing()) {
    narrowOrRefuse(document.name() + ":" + std::to_string(narrowing->at.line) + ":" +
                       std::to_string(narrowing->at.column),
                   narrowing->first, narrowing->shown, narrowing->count, request, lossNote);
  }
  std::optional<WholeDocument> whole;
  if (request.version1) {
    run(request, host, Version1Client(host), document, output, whole, lossNote);
  } else {
    // The auto reading hands the library 8-bit text for some files, but the
    // tree is worked on and written as UTF-8.
    const std::uint32_t tag = request.encoding == kAutoEncoding ? XML_ENC_UTF8 : request.encoding;
    const Version2Client client(host, tag);
    if (editsTheDocument(request.command)) {
      edit(request, host, client, document, output, whole);
    } else {
      run(request, host, client, document, output, whole, lossNote);
    }
  }
  output.commit();
  // Only once the document is written is anything left out of it; an edit
  // in place leaves nothing out.
  const bool spliced = editsTheDocument(request.command) && !request.rewrite && !request.version1;
  if (whole) {
    whole->note();
  } else if (writesTheDocument(request.command) && !spliced) {
    noteDropped(document);
  }
  if (!lossNote.empty()) std::fprintf(stderr, "kestxml: %s\n", lossNote.c_str());
}

}  // namespace kx::tool
