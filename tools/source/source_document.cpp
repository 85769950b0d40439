#include "source/source_document.hpp"

#include <charconv>

#include "xmlchars/xml_chars.hpp"

namespace kx::tool::source {

namespace {

std::optional<char32_t> predefined(std::string_view name) {
  if (name == "amp") return U'&';
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  return std::nullopt;
}

std::optional<char32_t> characterReference(std::string_view body) {
  const bool hex = body.starts_with("#x");
  const std::string_view digits = body.substr(hex ? 2 : 1);
  std::uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      !xml::isChar(value))
    return std::nullopt;
  return static_cast<char32_t>(value);
}

}  // namespace

std::optional<std::string> SourceDocument::resolveEntity(std::string_view) const {
  return std::nullopt;
}

// Character data with its references decoded; an attribute value's white
// space characters each become a space, as for CDATA-type attributes.
void SourceDocument::appendDecoded(std::string &out, std::string_view text, bool attribute) const {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      const std::size_t semicolon = text.find(';', i + 1);
      if (semicolon != text.npos) {
        const std::string_view body = text.substr(i + 1, semicolon - i - 1);
        std::optional<char32_t> one =
            body.starts_with('#') ? characterReference(body) : predefined(body);
        if (one) {
          xml::encodeUtf8(*one, out);
          i = semicolon;
          continue;
        }
        if (auto replacement = resolveEntity(body)) {
          out += *replacement;
          i = semicolon;
          continue;
        }
      }
    }
    if (attribute && (c == '\t' || c == '\n' || c == '\r')) {
      // A CR LF pair is one line end, read as one space.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back(' ');
      continue;
    }
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back('\n');
      continue;
    }
    out.push_back(c);
  }
}

std::string SourceDocument::stringValue(NodeId id) const {
  const SourceNode &node = nodes_[id];
  std::string out;
  switch (node.kind) {
    case NodeKind::Attribute:
    case NodeKind::Namespace:
      appendDecoded(out, utf8(node.inner), true);
      return out;
    case NodeKind::Text:
      if (node.cdata) return utf8(node.inner);
      appendDecoded(out, utf8(node.inner), false);
      return out;
    case NodeKind::Comment:
    case NodeKind::Instruction:
      return utf8(node.inner);
    case NodeKind::Element:
    case NodeKind::Document:
      break;
  }
  // The text nodes below it, in document order, on no stack but the links.
  for (NodeId n = node.firstChild; n != kNoNode;) {
    const SourceNode &at = nodes_[n];
    if (at.kind == NodeKind::Text) {
      if (at.cdata) {
        out += utf8(at.inner);
      } else {
        appendDecoded(out, utf8(at.inner), false);
      }
    }
    if (at.kind == NodeKind::Element && at.firstChild != kNoNode) {
      n = at.firstChild;
      continue;
    }
    while (n != kNoNode && nodes_[n].next == kNoNode) {
      n = nodes_[n].parent;
      if (n == id) return out;
    }
    if (n != kNoNode) n = nodes_[n].next;
  }
  return out;
}

}  // namespace kx::tool::source
