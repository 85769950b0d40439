// A path of child steps walked down the records' tree selects what the
// XPath engine selects over the navigator of the whole tree, or declines:
// never another answer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "KestXMLDrv.h"
#include "select/child_path.hpp"
#include "select/record_navigator.hpp"
#include "source/source_document.hpp"
#include "xpath/expression.hpp"

namespace {

using kx::tool::childPathElements;
using kx::tool::RecordNavigator;
namespace xpath = kx::tool::xpath;

const KEST_EFI_XML_PROTOCOL2 *const v2 = &gParserInternalXML2;

struct Tree {
  explicit Tree(const std::string &body) {
    const std::string text = "<?xml version=\"1.0\"?>" + body;
    const XML_STRING string{XML_ENC_UTF8, const_cast<char *>(text.c_str())};
    EXPECT_EQ(v2->XMLParseDocv2(v2, &string, &root), EFI_SUCCESS) << body;
  }
  ~Tree() { v2->FreeXMLData2(v2, root); }
  XML_NODE2 *root = nullptr;
};

// What the engine selects: elements only, in document order.
std::vector<XML_NODE2 *> engine(XML_NODE2 *root, const std::string &path) {
  const kx::tool::source::SourceDocument decoder;
  const RecordNavigator navigator(root, decoder);
  const xpath::Bindings bindings{{{"p", "u"}}, {}};
  const xpath::Value value = xpath::Expression(path, bindings).evaluate(navigator);
  std::vector<XML_NODE2 *> found;
  for (const xpath::Node node : value.nodes()) found.push_back(navigator.element(node.index));
  return found;
}

std::optional<std::vector<XML_NODE2 *>> walked(XML_NODE2 *root, const std::string &path) {
  const xpath::Bindings bindings{{{"p", "u"}}, {}};
  const auto steps = xpath::Expression(path, bindings).childSteps();
  if (!steps) return std::nullopt;
  return childPathElements(root, *steps);
}

TEST(ChildPath, SelectsWhatTheEngineSelects) {
  const std::string items = "<r a=\"1\"><i n=\"1\"><j/><j/></i><k/><i n=\"2\"><j/></i><i/></r>";
  struct Case {
    std::string document, path;
  };
  const Case cases[] = {
      {items, "/r"},
      {items, "/r/i"},
      {items, "/r/i[2]"},
      {items, "/r/i[last()]"},
      {items, "/r/i/j"},
      {items, "/r/i[1]/j[2]"},
      {items, "/r/i/j[last()]"},
      {items, "/r/i[4]"},
      {items, "/r/x"},
      {items, "/q"},
      {items, "/r[2]"},
      {items, "/r[1]/k"},
      // An undeclared prefix leaves the name whole: it matches no name test.
      {"<r><p:i/><i/></r>", "/r/i"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path + " in " + c.document);
    const Tree tree(c.document);
    const auto found = walked(tree.root, c.path);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, engine(tree.root, c.path));
  }
}

TEST(ChildPath, DeclinesWhatItCannotTell) {
  struct Case {
    std::string document, path;
  };
  const Case cases[] = {
      // Namespaces declared on the way, or named by the path.
      {"<r xmlns=\"u\"><i/></r>", "/r/i"},
      {"<r><i xmlns=\"u\"/></r>", "/r/i"},
      {"<r xmlns:p=\"u\"><p:i/></r>", "/r/p:i"},
      {"<r><i/></r>", "/r/p:i"},
      // Steps other than down by name, predicates other than one position.
      {"<r><i/></r>", "//i"},
      {"<r><i/></r>", "/r/*"},
      {"<r><i/></r>", "/r/i[@a]"},
      {"<r><i/></r>", "/r/i[position() = 1]"},
      {"<r><i/></r>", "/r/i[1][1]"},
      {"<r><i/></r>", "/r/i[1.5]"},
      {"<r><i/></r>", "/r/i[0]"},
      {"<r><i/></r>", "r/i"},
      {"<r><i/></r>", "/"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path + " in " + c.document);
    const Tree tree(c.document);
    EXPECT_FALSE(walked(tree.root, c.path));
  }
}

}  // namespace
