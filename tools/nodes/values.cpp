/*
 * Checks values and names before they go into an XML tree, stopping with a usage error at the
 * first character that cannot stay. checkValue and checkName both run eachCharacter, which decodes
 * the UTF-8, tests each character against XML and the Repertoire, and hands it to a lambda with
 * the caller's own rules. Questions about the whole string, such as mixed quotes, the place of a
 * colon or an undeclared prefix, wait until that walk is over and can take the characters as
 * valid. holdsText stands apart: it only tells white space from other content in a stored string.
 */
#include "nodes/values.hpp"

#include <cstdio>
#include <string>

#include "host/failure.hpp"
#include "nodes/nodes.hpp"
#include "xmlchars/xml_chars.hpp"

namespace kx::tool {

namespace {

using namespace std::literals;

const char *kindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Attribute:
      return "the attribute value";
    case ValueKind::Text:
      return "the text";
    case ValueKind::Comment:
      return "the comment text";
  }
  // Reached only by a number outside the enum; it keeps the function from ending without a result.
  return "the value";
}

// Pads to at least four hex digits: 0xE9 gives U+00E9, while 0x1F600 keeps its five.
std::string codePoint(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// "U+00E9 'é'", or the code point alone for what should not be shown.
std::string described(std::string_view value, std::size_t from, std::size_t to, char32_t c) {
  // XML allows tabs, line ends and the controls from U+007F to U+009F, but they would upset a
  // message, so they get the code point alone.
  const bool printable = xml::isChar(c) && c >= 0x20 && !(c >= 0x7F && c <= 0x9F);
  return codePoint(c) + (printable ? " '" + std::string(value.substr(from, to - from)) + "'" : "");
}

// The value as a message may show it: control characters and bytes that
// are not UTF-8 as \xNN.
std::string shown(std::string_view value) {
  std::string text;
  for (std::size_t at = 0; at < value.size();) {
    const std::size_t start = at;
    // decodeUtf8 moves at past what it read, so start to at covers one character's bytes, or those
    // it could not decode.
    const char32_t c = xml::decodeUtf8(value, at);
    if (c != xml::kNotUtf8 && c >= 0x20 && c != 0x7F) {
      text += value.substr(start, at - start);
      continue;
    }
    for (std::size_t i = start; i < at; ++i) {
      char hex[8];
      // The cast keeps a byte above 0x7F from being sign-extended: 0xE9 prints as \xE9 and not as
      // \xFFFFFFE9.
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(value[i]));
      text += hex;
    }
  }
  return text;
}

// characters counts those before the refused one, so the message adds one. Callers rely on this
// not returning.
[[noreturn]] void refuseAt(const std::string &what, std::string_view value, std::size_t characters,
                           const std::string &why, const std::string &then = "") {
  usageError(what + " '" + shown(value) + "' " + why + " at character " +
             std::to_string(characters + 1) + then);
}

// Begins with a semicolon because it is joined on after a finished reason or character number.
constexpr const char *kWriteReferences =
    "; the value is written as it stands, so write references: &lt; for <, &amp; for &, "
    "&quot; for \"";

// Walks the value's characters, refusing bytes that are not UTF-8,
// characters XML does not allow and characters room does not hold; calls
// each(c, its first byte, the byte after it, characters before it) for the others.
template <class Each>
void eachCharacter(const std::string &what, std::string_view value, const Repertoire &room,
                   Each each) {
  // count grows by characters while at moves by bytes, so a message gives the place a reader would
  // count: in "aé<" the '<' is at byte offset 3 but is character 3, with a count of 2.
  std::size_t count = 0;
  for (std::size_t at = 0; at < value.size(); ++count) {
    const std::size_t start = at;
    const char32_t c = xml::decodeUtf8(value, at);
    // Must come before the other tests, as kNotUtf8 is a marker and not a character to be
    // described.
    if (c == xml::kNotUtf8) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(value[start]));
      refuseAt(what, value, count, "holds the byte "s + hex + ", which is not UTF-8,");
    }
    if (!xml::isChar(c)) {
      refuseAt(what, value, count, "holds " + codePoint(c) + ", which is no XML character,");
    }
    if (!room.holds(c)) {
      refuseAt(
          what, value, count,
          "holds " + described(value, start, at, c) + ", which " + room.name() + " cannot hold,");
    }
    each(c, start, at, count);
  }
}

// The reference that begins at value[at] == '&', if it is shaped as one:
// "&name;", "&#digits;" or "&#xhex;"; npos when it is not.
std::size_t referenceEnd(std::string_view value, std::size_t at) {
  // Takes the first ';' however far off, then judges what lies between: "& b;" leaves " b", which
  // is no name, so that '&' counts as bare. "&#X41;" fails as well, since a capital X is no
  // decimal digit.
  const std::size_t end = value.find(';', at);
  if (end == value.npos) return value.npos;
  const std::string_view inside = value.substr(at + 1, end - at - 1);
  if (inside.starts_with("#x")) {
    const bool hex = inside.size() > 2 &&
                     inside.substr(2).find_first_not_of("0123456789abcdefABCDEF") == inside.npos;
    return hex ? end : value.npos;
  }
  if (inside.starts_with('#')) {
    const bool digits =
        inside.size() > 1 && inside.substr(1).find_first_not_of("0123456789") == inside.npos;
    return digits ? end : value.npos;
  }
  return xml::isName(inside) ? end : value.npos;
}

// Refuses a reference that is not one of the five predefined entities or
// a character reference to an XML character.
void checkReference(const std::string &what, std::string_view value, std::size_t at,
                    std::size_t end, std::size_t characters) {
  const std::string_view inside = value.substr(at + 1, end - at - 1);
  const std::string shown = "&" + std::string(inside) + ";";
  if (!inside.starts_with('#')) {
    for (std::string_view known : {"amp"sv, "lt"sv, "gt"sv, "quot"sv, "apos"sv}) {
      if (inside == known) return;
    }
    refuseAt(what, value, characters,
             "holds " + shown +
                 ", which is none of the five predefined entities (&amp; &lt; &gt; &quot; "
                 "&apos;),");
  }
  const bool hex = inside.starts_with("#x");
  const std::string_view digits = inside.substr(hex ? 2 : 1);
  char32_t c = 0;
  for (char digit : digits) {
    // Setting bit 0x20 makes A to F lowercase, so 'F' gives 15. For "&#x41;" c goes from 0 to 4 to
    // 65. referenceEnd has already made sure that only digits of the right base arrive here.
    const unsigned value = digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10;
    c = c * (hex ? 16 : 10) + value;
    // Leaving at the first value past U+10FFFF keeps a long run of digits from wrapping round to a
    // valid character.
    if (c > 0x10FFFF) break;
  }
  if (!xml::isChar(c)) {
    refuseAt(what, value, characters,
             "holds " + shown + ", a reference to " +
                 (c > 0x10FFFF ? std::string("no character") : codePoint(c)) +
                 ", which is no XML character,");
  }
}

}  // namespace

void checkValue(std::string_view value, ValueKind kind, bool plain, const Repertoire &room,
                bool eightBitTree) {
  const std::string what = kindName(kind);
  // The record takes a comment's text as 8-bit text: more would become '?'.
  const Repertoire latin1(FileEncoding{Decoding::EightBit, "a comment's 8-bit text"});
  // This limit comes on top of room: a character the output could hold is still refused if the
  // comment's 8-bit text cannot.
  const bool narrowed = kind == ValueKind::Comment && !eightBitTree;
  eachCharacter(what, value, room,
                [&](char32_t c, std::size_t at, std::size_t next, std::size_t characters) {
                  if (narrowed && !latin1.holds(c)) {
                    refuseAt(what, value, characters,
                             "holds " + described(value, at, next, c) + ", which " + latin1.name() +
                                 " cannot hold,");
                  }
                  // Only an '&' needs more, and only where the value is already markup; in a plain
                  // value or a comment it stands for itself.
                  if (plain || kind == ValueKind::Comment || c != '&') return;
                  const std::size_t end = referenceEnd(value, at);
                  if (end != value.npos) return checkReference(what, value, at, end, characters);
                  // A bare '&' in a text is written in CDATA; in an attribute it cannot be.
                  if (kind == ValueKind::Attribute) {
                    refuseAt(what, value, characters, "holds an '&' that begins no reference",
                             kWriteReferences);
                  }
                });
  // A text may hold '<' and both quotes; the tests below matter only for what stands between
  // quotes.
  if (kind != ValueKind::Attribute || plain) return;
  const auto refuse = [&](const std::string &why) {
    usageError(what + " '" + shown(value) + "' " + why + kWriteReferences);
  };
  if (value.find('<') != value.npos) refuse("holds '<'");
  // One kind of quote is fine, as the other can enclose the value; with both inside, no delimiter
  // is left.
  if (value.find('"') != value.npos && value.find('\'') != value.npos)
    refuse("holds both ' and \"");
}

void checkName(std::string_view name, NameKind kind, const XML_NODE2 *scope,
               const Repertoire &room) {
  const std::string what = kind == NameKind::Element ? "the element name" : "the attribute name";
  // The walk below does not call its lambda for an empty name, so this has to be asked first.
  if (name.empty()) usageError(what + " is empty");
  eachCharacter(
      what, name, room, [&](char32_t c, std::size_t at, std::size_t next, std::size_t count) {
        // XML itself lets a name begin with ':', but that would be an empty prefix, so the first
        // character rules it out.
        const bool fits = count == 0 ? xml::isNameStartChar(c) && c != ':' : xml::isNameChar(c);
        if (!fits) {
          refuseAt(what, name, count,
                   "holds " + described(name, at, next, c) + ", which " +
                       (count == 0 ? "cannot begin a name," : "cannot stand in a name,"));
        }
      });
  if (!xml::isQName(name)) {
    const std::size_t colon = name.rfind(':');
    std::size_t characters = 0;
    // Counts the bytes that do not continue a UTF-8 character: in "é:a:b" the last colon is at
    // byte offset 4 with three characters before it, so the message says character 4.
    for (std::size_t at = 0; at < colon; ++at) {
      if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0x80) ++characters;
    }
    refuseAt(what, name, characters, "holds a ':' that does not join a prefix to a name,");
  }
  if (kind == NameKind::Attribute && name == "CMTNODE") {
    usageError(
        "an attribute named CMTNODE is the comment marker: the element would be written "
        "commented out instead; use the comment command");
  }
  const std::size_t colon = name.find(':');
  if (colon == name.npos || !scope) return;
  const std::string_view prefix = name.substr(0, colon);
  // The two prefixes that need no declaration: xml, and xmlns for declarations.
  if (prefix == "xml" || (prefix == "xmlns" && kind == NameKind::Attribute)) return;
  if (prefix == "xmlns") usageError(what + " '" + std::string(name) + "' uses the prefix xmlns");
  const std::string declaration = "xmlns:" + std::string(prefix);
  // Starts at scope itself, so a declaration on that element counts as much as one on an ancestor.
  for (const XML_NODE2 *at = scope; at; at = at->Parent) {
    for (const XML_ATTRIBUTE2 *attribute = at->Attributes; attribute; attribute = attribute->Next) {
      if (utf8Of(attribute->Name) == declaration) return;
    }
  }
  usageError(what + " '" + std::string(name) + "' has the prefix " + std::string(prefix) +
             ", which no xmlns:" + std::string(prefix) + " declares where it is put");
}

namespace {

// Skips just the four XML white space characters, so a no-break space counts as text; an empty
// string gives false.
template <class Unit>
bool holdsTextOf(const Unit *text) {
  for (; *text; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return true;
  }
  return false;
}

}  // namespace

bool holdsText(const XML_STRING *content) {
  if (!content || !content->Data) return false;
  // Data carries no type, so Encoding decides how wide a unit is read.
  if (content->Encoding == XML_ENC_WCHAR)
    return holdsTextOf(static_cast<const wchar_t *>(content->Data));
  return holdsTextOf(static_cast<const char *>(content->Data));
}

bool holdsText(const char *content) { return content && holdsTextOf<char>(content); }

}  // namespace kx::tool
