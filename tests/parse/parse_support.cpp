/*
 * Encodes UTF-8 test documents in each input form, parses them, and renders the resulting trees as
 * one-line UTF-8 pictures that tests compare as strings. A body passes from parse to parseRaw,
 * which converts it with encodeAs, labels it with tagOf and returns the status together with the
 * tree. pictureOf and legacyPictureOf write the same notation, so one expected string can serve
 * both parsers.
 */
#include "parse_support.hpp"

#include <cwchar>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kxtest {

// U+20AC takes the three-byte branch: 0x20AC >> 12 is 2, giving E2, then 82 and AC.
void appendUtf8(std::string &out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A null record and null Data both give "", so a picture cannot tell them from empty text.
// XML_ENC_CHAR8 bytes count as code points: E9 becomes C3 A9.
std::string utf8Of(const XML_STRING *s) {
  std::string out;
  if (!s || !s->Data) return out;
  if (s->Encoding == XML_ENC_WCHAR) {
    for (auto *w = static_cast<const wchar_t *>(s->Data); *w; ++w)
      appendUtf8(out, static_cast<uint32_t>(*w));
  } else if (s->Encoding == XML_ENC_CHAR8) {
    for (auto *b = static_cast<const unsigned char *>(s->Data); *b; ++b) appendUtf8(out, *b);
  } else {
    out = static_cast<const char *>(s->Data);
  }
  return out;
}

// Walks with its own stack instead of recursion, so a tree a million levels deep does not exhaust
// the call stack.
std::string pictureOf(const XML_NODE2 *root) {
  std::string out;
  // Each entry: a node to write, or (nullptr) a closing brace.
  std::vector<std::pair<const XML_NODE2 *, bool>> todo{{root, false}};
  while (!todo.empty()) {
    auto [node, close] = todo.back();
    todo.pop_back();
    if (close) {
      out += '}';
      continue;
    }
    if (!node) continue;
    if (!out.empty() && out.back() != '{') out += ' ';
    out += utf8Of(node->Name);
    if (node->Attributes) {
      out += '[';
      for (const XML_ATTRIBUTE2 *a = node->Attributes; a; a = a->Next) {
        if (a != node->Attributes) out += ',';
        out += utf8Of(a->Name) + "=" + utf8Of(a->Value);
      }
      out += ']';
    }
    // Null Content prints as !, while an empty content record prints as ''.
    out += node->Content ? "'" + utf8Of(node->Content) + "'" : "!";
    if (node->Children) {
      out += '{';
      // Pushed before the children, so it is popped only after their whole subtrees are written;
      // they go on in reverse so that the first child is popped first.
      todo.push_back({nullptr, true});
      std::vector<const XML_NODE2 *> children;
      for (const XML_NODE2 *c = node->Children; c; c = c->Next) children.push_back(c);
      for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back({*it, false});
    }
  }
  return out;
}

// Needs well-formed UTF-8: the lead byte alone decides how many bytes are consumed.
std::u32string decodeUtf8(const std::string &s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = s[i];
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) c = (c << 6) | (s[i + k] & 0x3F);
    out += static_cast<char32_t>(c);
    i += n;
  }
  return out;
}

uint32_t tagOf(Form form) {
  switch (form) {
    case Form::kChar8:
    case Form::kUtf16Le:
    case Form::kUtf16Be:
      return XML_ENC_CHAR8;
    case Form::kWide:
      return XML_ENC_WCHAR;
    default:
      return XML_ENC_UTF8;
  }
}

std::string encodeAs(Form form, const std::string &utf8) {
  // The UTF-8 forms return before decoding, so malformed sequences reach the parser byte for byte.
  if (form == Form::kUtf8) return utf8;
  if (form == Form::kUtf8Mark) return "\xEF\xBB\xBF" + utf8;
  const std::u32string chars = decodeUtf8(utf8);
  std::string out;
  auto unit16 = [&](uint32_t u, bool little) {
    out += static_cast<char>(little ? u & 0xFF : u >> 8);
    out += static_cast<char>(little ? u >> 8 : u & 0xFF);
  };
  switch (form) {
    case Form::kChar8:
      for (char32_t c : chars) {
        if (c > 0xFF) throw std::invalid_argument("not 8-bit text");
        out += static_cast<char>(c);
      }
      return out;
    case Form::kUtf8:
    case Form::kUtf8Mark:
      break;
    case Form::kUtf16Le:
    case Form::kUtf16Be:
    case Form::kUtf16LeAsUtf8: {
      const bool little = form != Form::kUtf16Be;
      unit16(0xFEFF, little);
      for (char32_t c : chars) {
        if (c >= 0x10000) {
          // U+1F600 leaves 0xF600 after the subtraction, giving the pair D83D DE00.
          unit16(0xD800 + ((c - 0x10000) >> 10), little);
          unit16(0xDC00 + ((c - 0x10000) & 0x3FF), little);
        } else {
          unit16(c, little);
        }
      }
      out += std::string(2, '\0');
      return out;
    }
    case Form::kWide: {
      // Relies on a four-byte wchar_t, as does the buffer size in parseRaw.
      out.assign(reinterpret_cast<const char *>(chars.data()), chars.size() * 4);
      return out;
    }
  }
  return out;
}

Parsed parseRaw(const std::string &documentUtf8, Form form) {
  std::string bytes = encodeAs(form, documentUtf8);
  bytes += std::string(4, '\0');  // terminator of any unit width
  // Wide text is copied here because a string's bytes need not be aligned for wchar_t.
  std::vector<wchar_t> wide((bytes.size() + 3) / 4);
  void *data = bytes.data();
  if (form == Form::kWide) {
    memcpy(wide.data(), bytes.data(), bytes.size());
    data = wide.data();
  }
  XML_STRING document{tagOf(form), data};
  XML_NODE2 *root = nullptr;
  const EFI_STATUS status = XMLParseDocv2(&gParserInternalXML2, &document, &root);
  Parsed parsed{status, Tree(root)};
  // Every parse made through here also checks the tree's invariants, or that a failure left root
  // null.
  if (status == EFI_SUCCESS) {
    EXPECT_TRUE(treeInvariantsHold(root, tagOf(form)));
  } else {
    EXPECT_EQ(root, nullptr);
  }
  return parsed;
}

Parsed parse(const std::string &bodyUtf8, Form form) {
  return parseRaw("<?xml version=\"1.0\"?>" + bodyUtf8, form);
}

// Recurses once per level, so it suits shallow trees only. Name must not be null; legacyPicture
// checks that for the root.
std::string legacyPictureOf(const XML_NODE *n) {
  std::string out = n->Name;
  for (const XML_ATTRIBUTE *a = n->Attributes; a; a = a->Next)
    out += std::string(a == n->Attributes ? "[" : ",") + a->Name + "=" + a->Value +
           (a->Next ? "" : "]");
  out += n->Content ? "'" + std::string(n->Content) + "'" : "!";
  if (n->Children) {
    out += "{";
    for (const XML_NODE *c = n->Children; c; c = c->Next)
      out += (c == n->Children ? "" : " ") + legacyPictureOf(c);
    out += "}";
  }
  return out;
}

std::string legacyPicture(const std::string &document) {
  XML_NODE *root = internalParseDoc(document.c_str());
  if (!root) return "(null)";
  std::string out = root->Name ? legacyPictureOf(root) : "(no root)";
  // The picture owns copies of the text, so the tree can be released before returning.
  internalFreeXMLData(root);
  return out;
}

}  // namespace kxtest
