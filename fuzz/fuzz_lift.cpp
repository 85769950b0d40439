// An element read from its own bytes, as get reads a few elements of a
// large document, against the same element in the whole document's tree:
// whenever the lift is taken, the two records write the same compact text
// and need the same namespace declarations from above. The fuzzer's bytes
// are the document, behind a UTF-8 declaration unless they begin with one;
// a refused document is passed over.
#include <dlfcn.h>

#include <algorithm>
#include <string>

#include "clients/clients.hpp"
#include "harness.hpp"
#include "host/failure.hpp"
#include "host/host.hpp"
#include "nodes/in_scope.hpp"
#include "read/document.hpp"
#include "select/lifted.hpp"
#include "select/records.hpp"
#include "source/source_reading.hpp"

using namespace fuzz;

namespace {

using kx::tool::Version2Client;

kx::tool::Host &host() {
  static kx::tool::Host *instance = [] {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&XMLParseDocv2), &info) || !info.dli_fname) abort();
    silenceOutput();
    return new kx::tool::Host(info.dli_fname);
  }();
  return *instance;
}

// The compact text of an element alone, its following siblings left out.
std::string writtenAlone(const Version2Client &client, XML_NODE2 *node) {
  XML_NODE2 *const next = node->Next;
  node->Next = nullptr;
  const auto text = client.write(node, kx::tool::WriteStyle::Compact);
  node->Next = next;
  return static_cast<const char *>(text->Data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input input(data, size);
  const std::string body(input.rest());
  const std::string text =
      body.rfind("<?xml", 0) == 0 ? body : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body;
  namespace tool = kx::tool;
  try {
    const tool::Document document(text, "in.xml", tool::kAutoEncoding, host());
    const tool::source::SourceDocument whole = tool::source::readSurveyed(document);
    const Version2Client client(host(), XML_ENC_UTF8);
    const auto tree = client.parse(document);
    const auto records = tool::elementRecords(tree.get(), whole.elements().size(), "in.xml");
    for (std::size_t k = 0; k < std::min<std::size_t>(records.size(), 16); ++k) {
      const auto lifted = tool::liftRecord(client, host(), whole, document, tool::kAutoEncoding,
                                           whole.elements()[k]);
      if (!lifted) continue;
      FUZZ_CHECK(writtenAlone(client, lifted->record) == writtenAlone(client, records[k]));
      FUZZ_CHECK(tool::declarationsFromAbove(*lifted->record) ==
                 tool::declarationsFromAbove(*records[k]));
    }
  } catch (const tool::Failure &) {
  }
  return 0;
}
