/*
 * Turns a tree into a newly allocated XML_STRING. The encoding number picks an encoder type, whose
 * template instance builds the declaration and the tree in one output buffer and then hands that
 * buffer to the record. Each failure in that instance returns its status before *result is set,
 * and the owning record ends with the scope.
 */
#include "write/to_xml_string.hpp"

#include "base/memory.hpp"
#include "text/encoders.hpp"
#include "text/encodings.hpp"
#include "text/string_factory.hpp"

namespace kx {
namespace {

// The declaration names the encoding of what follows it.
template <class Encoder>
constexpr const char *declarationFor() noexcept {
  if constexpr (isUtf8Encoding(Encoder::kEncoding))
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  if constexpr (isWideEncoding(Encoder::kEncoding))
    return "<?xml version=\"1.0\" encoding=\"UTF-32\"?>";
  return "<?xml version=\"1.0\"?>";
}

template <class Encoder>
Status writeIn(XML_NODE2 *node, Layout layout, bool declaration, XML_STRING **result) noexcept {
  Owned<XML_STRING> record(newEmptyRecord(Encoder::kEncoding));
  OutputText<Encoder> out;
  if (!record) return Status::kNoMemory;
  if (declaration) {
    const char *text = declarationFor<Encoder>();
    if (!out.ascii(text, strlen(text))) return Status::kNoMemory;
  }
  Growable<MarkerUse<XML_NODE2>> markers;
  if (node) {
    const Status s = writeTree(node, layout, out, &markers);
    if (s != Status::kOk) return s;
  }
  void *data = out.release();
  if (!data) return Status::kNoMemory;
  record->Data = data;
  // This changes the caller's tree, so it comes after the last step that can fail; an earlier
  // return leaves the markers in place.
  consumeMarkers(markers);
  *result = record.release();
  return Status::kOk;
}

}  // namespace

Status writeDocument(XML_NODE2 *node, uint32_t encoding, Layout layout, bool declaration,
                     XML_STRING **result) noexcept {
  return withEncoder(encoding, [&](auto encoder) {
    return writeIn<decltype(encoder)>(node, layout, declaration, result);
  });
}

}  // namespace kx
