// The XPath engine over a few documents built in the harness: a nest of
// one name, a wide one with attributes, namespaces and texts in pieces, a
// deep one. Any bytes as an expression are read (or refused with an Error)
// and, when read, evaluated within a budget from several context nodes: no
// crash, no leak, no hang, no stack that grows with the expression's
// nesting (which the reading bounds) or the document's depth.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "built_document.hpp"
#include "xpath/expression.hpp"

namespace {

using namespace kx::tool::xpath;
using kx::tool::xpath::test::BuiltDocument;

std::vector<BuiltDocument> documents() {
  std::vector<BuiltDocument> made;
  {
    BuiltDocument doc;
    doc.instruction("pi", "data").comment("top");
    doc.open("a", {{"n", "1"}, {"xml:lang", "en"}}).text("one");
    doc.open("a", {{"n", "2"}}).open("b").text("x &lt; y").piece("<![CDATA[z]]>").close();
    doc.open("a", {{"n", "-0.5"}}).close().close().open("c").comment("c").close();
    doc.done();
    made.push_back(std::move(doc));
  }
  {
    BuiltDocument doc;
    doc.open("r", {{"xmlns", "urn:d"}, {"xmlns:p", "urn:p"}, {"p:k", "v"}});
    for (int i = 0; i < 12; ++i) {
      doc.open(i % 3 ? "p:item" : "item", {{"id", std::to_string(i)}, {"kind", i % 2 ? "a" : "b"}});
      doc.text(" " + std::to_string(i * 1.5) + " ").close();
    }
    doc.open("q", {{"xmlns", ""}}).text("\u00e9\u20ac\U0001F600").close();
    doc.done();
    made.push_back(std::move(doc));
  }
  {
    BuiltDocument doc;
    for (int i = 0; i < 300; ++i) doc.open("d", {{"depth", std::to_string(i)}});
    doc.text("bottom");
    doc.done();
    made.push_back(std::move(doc));
  }
  return made;
}

Bindings bindings() {
  Bindings made;
  made.namespaces["d"] = "urn:d";
  made.namespaces["p"] = "urn:p";
  made.variables["s"] = Value("1");
  made.variables["n"] = Value(2.5);
  made.variables["b"] = Value(true);
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::vector<BuiltDocument> docs = documents();
  static const Bindings bound = bindings();
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  try {
    const Expression expression(text, bound);
    for (const BuiltDocument &doc : docs) {
      for (const std::uint32_t index : {0u, 1u, doc.size() / 2, doc.size() - 1}) {
        try {
          const Value value = expression.evaluate(doc, Node{index, 0}, 200000);
          if (value.type() != expression.type()) __builtin_trap();
          const std::string shown = toString(doc, value);
          if (value.type() == Type::NodeSet) {
            // In document order, each node once.
            const NodeSet &nodes = value.nodes();
            for (std::size_t i = 1; i < nodes.size(); ++i) {
              if (!(nodes[i - 1] < nodes[i])) __builtin_trap();
            }
          }
        } catch (const Error &) {
          // Over budget: the evaluation stopped, as it should.
        }
      }
    }
  } catch (const Error &) {
    // Not an expression: refused with a reason.
  }
  return 0;
}
