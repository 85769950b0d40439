/*
 * Carries what stands outside the root element from the input into a newly written text, and
 * reports what gets lost on the way. The constructor does all the reading: it scans the source
 * nodes, refuses or records damage, counts what will be dropped, and keeps prolog and epilog as
 * UTF-8. Writing then cuts the writer's text behind its declaration and sets the kept parts around
 * the body, converted to that text's encoding. The notes only print what the constructor gathered.
 */
#include "edit/whole_document.hpp"

#include <cstdio>
#include <cwchar>
#include <string_view>

#include "host/failure.hpp"
#include "source/source_reading.hpp"

namespace kx::tool {

namespace {

using source::NodeKind;

std::string counted(std::size_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// 8-bit text of UTF-8, a character above U+00FF as '?'.
std::string eightBitOf(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      // The lead byte gives the top two bits and the next byte the low six: C3 A9 becomes C0 | 29
      // = E9.
      out.push_back(static_cast<char>(((c & 0x03) << 6) | (utf8[i + 1] & 0x3F)));
      i += 2;
    } else {
      out.push_back('?');
      // Skips the continuation bytes, so that a character of several bytes gives a single '?': E2
      // 82 AC is one, not three.
      for (++i; i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80;) ++i;
    }
  }
  return out;
}

}  // namespace

WholeDocument::WholeDocument(const Document &document, bool lossy) : name_(document.name()) {
  const source::SourceDocument source = source::readSource(document, nullptr, false, true);
  const auto where = [&](std::size_t offset) {
    const Position at = source::positionOf(source, offset);
    return name_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
  };
  // Without lossy the first damage found ends the construction, so lost_ only ever fills in a
  // lossy write.
  const auto damage = [&](std::size_t offset, const std::string &what) {
    if (!lossy) documentError(where(offset) + what + "; --lossy writes it all the same");
    lost_.push_back(where(offset) + what);
  };
  const source::TextMap &map = source.text();
  // Comments before the declaration are kept too, after the writer's own.
  std::string beforeDeclaration;
  for (source::NodeId id = 1; id < source.size(); ++id) {
    const source::SourceNode &node = source[id];
    if (node.kind == NodeKind::Comment && node.parent == 0 &&
        node.span.end <= source.declaration().end)
      beforeDeclaration += map.utf8(map.text(node.span));
    if (node.kind == NodeKind::Comment && node.parent != 0) ++comments_;
    if (node.kind == NodeKind::Instruction && node.parent != 0) ++instructions_;
    if (node.kind == NodeKind::Element && (node.content & source::kHasText) &&
        node.firstChild != source::kNoNode) {
      // The first child may be something other than an element, so the whole list is looked
      // through: text beside a mere comment is no damage, text beside an element is.
      bool children = false;
      for (source::NodeId c = node.firstChild; c != source::kNoNode; c = source[c].next)
        children |= source[c].kind == NodeKind::Element;
      if (children)
        damage(node.span.begin, "element <" + source.utf8(node.name) +
                                    "> holds text beside child elements, which the written "
                                    "tree would lose");
    }
    if (node.kind == NodeKind::Attribute && source.utf8(node.name) == "CMTNODE")
      damage(node.span.begin,
             "an attribute named CMTNODE: written, its element would become a comment");
  }
  if (source.swallowedAt() != std::string_view::npos)
    damage(source.swallowedAt(),
           "a comment opener inside a CDATA section, a processing instruction or a tag, which "
           "the library reads as a comment that swallows what follows");
  const std::string prolog = beforeDeclaration + map.utf8(map.text(source.prolog()));
  // Its parts begin on a line of their own after the declaration.
  if (prolog.find_first_not_of(" \t\r\n") != prolog.npos)
    prolog_ = (prolog[0] == '\n' || prolog[0] == '\r' ? "" : "\n") + prolog;
  // Kept even when it is only white space, since the final line end is then taken from it.
  epilog_ = map.utf8(map.text(source.epilog()));
}

void WholeDocument::write(Output &output, TextView written, const Host &host) const {
  const auto put = [&](const std::string &utf8) {
    if (utf8.empty()) return;
    if (written.tag == XML_ENC_WCHAR) {
      const std::wstring wide = host.strings().wide(utf8, true);
      output.text(XML_ENC_WCHAR, wide.c_str());
    } else if (written.tag == XML_ENC_CHAR8) {
      output.text(XML_ENC_CHAR8, eightBitOf(utf8).c_str());
    } else {
      output.text(XML_ENC_UTF8, utf8.c_str());
    }
  };
  // The declaration, then the rest without its last line end.
  const auto split = [&](auto text, auto declarationEnd) {
    using View = decltype(text);
    // Text that does not start with a declaration gives a cut of 0: the declaration part is empty
    // and the prolog goes before everything.
    const std::size_t end =
        text.starts_with(declarationEnd[0]) ? text.find(declarationEnd[1]) : View::npos;
    // The 2 is the length of "?>". For <?xml version="1.0"?> the mark is found at 19 and the cut
    // is 21; a line end after it stays with the body and so separates the prolog from the root.
    const std::size_t cut = end == View::npos ? 0 : end + 2;
    View body = text.substr(cut);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
    return std::pair{text.substr(0, cut), body};
  };
  if (written.tag == XML_ENC_WCHAR) {
    const std::wstring_view text(static_cast<const wchar_t *>(written.data));
    const std::wstring_view marks[] = {L"<?xml", L"?>"};
    const auto [declaration, body] = split(text, marks);
    // A view into the middle of the text has no terminator of its own, so each part is copied into
    // a string before its pointer is passed on.
    output.text(XML_ENC_WCHAR, std::wstring(declaration).c_str());
    put(prolog_);
    output.text(XML_ENC_WCHAR, std::wstring(body).c_str());
  } else {
    const std::string_view text(static_cast<const char *>(written.data));
    const std::string_view marks[] = {"<?xml", "?>"};
    const auto [declaration, body] = split(text, marks);
    output.bytes(declaration);
    put(prolog_);
    output.bytes(body);
  }
  // The body has lost its trailing line ends, so exactly one source supplies what follows the
  // root: the epilog with its own line breaks, or a single line end when there is none.
  if (epilog_.empty()) {
    output.lineEnd(written.tag);
  } else {
    put(epilog_);
  }
}

// Prints nothing when both counts are zero; 1 and 2 give "1 comment and 2 processing
// instructions".
void noteNotHeld(const std::string &name, std::size_t comments, std::size_t instructions) {
  std::vector<std::string> parts;
  if (comments) parts.push_back(counted(comments, "comment", "comments"));
  if (instructions)
    parts.push_back(counted(instructions, "processing instruction", "processing instructions"));
  if (!parts.empty()) {
    const std::string what = parts.size() == 2 ? parts[0] + " and " + parts[1] : parts[0];
    std::fprintf(stderr,
                 "kestxml: %s: not written back (the tree does not hold them inside the root): "
                 "%s\n",
                 name.c_str(), what.c_str());
  }
}

void WholeDocument::note() const {
  noteNotHeld(name_, comments_, instructions_);
  for (const std::string &lost : lost_) std::fprintf(stderr, "kestxml: lost: %s\n", lost.c_str());
}

}  // namespace kx::tool
