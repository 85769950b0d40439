/*
 * Makes and releases the pieces of a version-2 tree through the library's own operations. The
 * constructor resolves the string builders and freeAttributes2 up front, whereas the record's
 * operations are checked at each use.
 */
#include "nodes/builders.hpp"

#include <cstdlib>
#include <new>

#include "clients/clients.hpp"

namespace kx::tool {

TreeBuilders::TreeBuilders(const Host &host)
    : host_(host),
      strings_(host.strings()),
      freeAttributes_(reinterpret_cast<FreeAttributes>(host.exported("freeAttributes2"))) {}

XML_NODE2 *TreeBuilders::node(std::uint32_t tag, std::string_view name) const {
  const String text = string(tag, name);
  XML_NODE2 *node = nullptr;
  const EFI_STATUS status = KX_NEED2(host_, CreateXMLNode2)(&host_.version2(), text.get(), &node);
  // Running out of memory is reported as std::bad_alloc, as for strings; other statuses are left
  // to check().
  if (status == EFI_OUT_OF_RESOURCES) throw std::bad_alloc();
  check(status, "cannot make the element");
  return node;
}

XML_ATTRIBUTE2 *TreeBuilders::attribute() {
  // Zeroed memory leaves Name, Value and both links null, so the caller sets only what it needs.
  auto *made = static_cast<XML_ATTRIBUTE2 *>(std::calloc(1, sizeof(XML_ATTRIBUTE2)));
  if (!made) throw std::bad_alloc();
  return made;
}

void TreeBuilders::release(XML_NODE2 *node) const {
  node->Next = nullptr;
  KX_NEED2(host_, FreeXMLData2)(&host_.version2(), node);
}

void TreeBuilders::release(XML_ATTRIBUTE2 *attribute) const {
  attribute->Next = nullptr;
  freeAttributes_(attribute);
}

}  // namespace kx::tool
