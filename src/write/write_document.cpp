/*
 * Serialises a tree into a fresh XML_STRING whose form is chosen by a tag at run time. The tag
 * becomes a form type, and that type fixes the declaration, the encoder of the buffer and the
 * Encoding stored in the record. The record is allocated first, the text is built apart from it,
 * and the two are joined only when the text is complete.
 */
#include "write/write_document.hpp"

#include "write/output_forms.hpp"
#include "base/memory.hpp"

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
WriteStatus writeIn(XML_NODE2 *node, Layout layout, bool declaration, XML_STRING **result) noexcept {
  Owned<XML_STRING> record(zalloc<XML_STRING>());
  OutputText<Form> out;
  if (!record) return WriteStatus::OutOfMemory;
  if (declaration) {
    const char *text = declarationFor<Form>();
    if (!out.ascii(text, strlen(text))) return WriteStatus::OutOfMemory;
  }
  Growable<MarkerUse<XML_NODE2>> markers;
  if (node) {
    const WriteStatus s = writeTree(node, layout, out, &markers);
    if (s != WriteStatus::Ok) return s;
  }
  void *data = out.release();
  if (!data) return WriteStatus::OutOfMemory;
  record->Encoding = Form::kTag;
  record->Data = data;
  // No error return follows this point, so a write that fails keeps its comment markers.
  consumeMarkers(markers);
  *result = record.release();
  return WriteStatus::Ok;
}

}  // namespace

WriteStatus writeDocument(XML_NODE2 *node, uint32_t tag, Layout layout, bool declaration,
                          XML_STRING **result) noexcept {
  return withOutputForm(tag, [&](auto form) { return writeIn<decltype(form)>(node, layout, declaration, result); });
}

}  // namespace kx
