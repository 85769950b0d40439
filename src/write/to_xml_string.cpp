#include "write/to_xml_string.hpp"

#include "base/memory.hpp"
#include "text/output_forms.hpp"

namespace kx {
namespace {

// The declaration names the encoding of what follows it.
template <class Form>
constexpr const char *declarationFor() noexcept {
  if constexpr (Form::kTag == XML_ENC_UTF8) return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  if constexpr (Form::kTag == XML_ENC_WCHAR) return "<?xml version=\"1.0\" encoding=\"UTF-32\"?>";
  return "<?xml version=\"1.0\"?>";
}

template <class Form>
Status writeIn(XML_NODE2 *node, Layout layout, bool declaration, XML_STRING **result) noexcept {
  Owned<XML_STRING> record(zalloc<XML_STRING>());
  OutputText<Form> out;
  if (!record) return Status::kNoMemory;
  if (declaration) {
    const char *text = declarationFor<Form>();
    if (!out.ascii(text, strlen(text))) return Status::kNoMemory;
  }
  Growable<MarkerUse<XML_NODE2>> markers;
  if (node) {
    const Status s = writeTree(node, layout, out, &markers);
    if (s != Status::kOk) return s;
  }
  void *data = out.release();
  if (!data) return Status::kNoMemory;
  record->Encoding = Form::kTag;
  record->Data = data;
  consumeMarkers(markers);
  *result = record.release();
  return Status::kOk;
}

}  // namespace

Status writeDocument(XML_NODE2 *node, uint32_t tag, Layout layout, bool declaration,
                     XML_STRING **result) noexcept {
  return withOutputForm(
      tag, [&](auto form) { return writeIn<decltype(form)>(node, layout, declaration, result); });
}

}  // namespace kx
