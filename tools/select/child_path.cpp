#include "select/child_path.hpp"

#include <cstring>
#include <string_view>

namespace kx::tool {

namespace {

// The name of a record as UTF-8 bytes; none for a string in another form.
std::optional<std::string_view> nameOf(const XML_STRING *name) {
  if (!name || !name->Data || name->Encoding != XML_ENC_UTF8) return std::nullopt;
  return std::string_view(static_cast<const char *>(name->Data));
}

// Whether the element declares a namespace (xmlns or xmlns:p); none when
// an attribute's name cannot be read.
std::optional<bool> declares(const XML_NODE2 &element) {
  for (const XML_ATTRIBUTE2 *a = element.Attributes; a; a = a->Next) {
    const auto name = nameOf(a->Name);
    if (!name) return std::nullopt;
    if (*name == "xmlns" || name->starts_with("xmlns:")) return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<XML_NODE2 *>> childPathElements(XML_NODE2 *root,
                                                          std::span<const xpath::ChildStep> steps) {
  if (!root || steps.empty()) return std::nullopt;
  // An element is matched by a name test in no namespace when its name is
  // the local name: with no declaration in scope, a prefixed name is no
  // local name (its prefix is unbound, or xml).
  const auto matches = [](const XML_NODE2 &element, const xpath::ChildStep &step) {
    const auto name = nameOf(element.Name);
    return name ? std::optional<bool>(*name == step.local) : std::nullopt;
  };
  const auto unsure = [](const XML_NODE2 &element) {
    const auto declared = declares(element);
    return !declared || *declared;
  };
  for (const xpath::ChildStep &step : steps) {
    if (!step.uri.empty()) return std::nullopt;
  }
  // The document node's one child is the root element.
  std::vector<XML_NODE2 *> context;
  {
    const auto first = matches(*root, steps.front());
    if (!first || unsure(*root)) return std::nullopt;
    const bool kept = *first && (steps.front().position <= 1);
    if (kept) context.push_back(root);
  }
  for (const xpath::ChildStep &step : steps.subspan(1)) {
    std::vector<XML_NODE2 *> next;
    for (XML_NODE2 *parent : context) {
      std::uint64_t seen = 0;
      XML_NODE2 *lastFound = nullptr;
      for (XML_NODE2 *child = parent->Children; child; child = child->Next) {
        const auto match = matches(*child, step);
        if (!match) return std::nullopt;
        if (!*match) continue;
        // A declaration on a matching element may give it a namespace.
        if (unsure(*child)) return std::nullopt;
        ++seen;
        if (step.last) {
          lastFound = child;
        } else if (step.position == 0) {
          next.push_back(child);
        } else if (seen == step.position) {
          next.push_back(child);
          break;
        }
      }
      if (lastFound) next.push_back(lastFound);
    }
    context = std::move(next);
  }
  return context;
}

}  // namespace kx::tool
