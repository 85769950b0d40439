/*
 * Checks in one forward pass whether a text is well-formed XML and reports the first violation
 * with its offset, message and rule. A Checker moves the offset p_ through the text t_; its
 * parsing methods call fail(), which throws a Stop that checkText() and readSubset() turn into a
 * returned Violation. The DOCTYPE has to be read before the root element, because it fills the
 * entity tables that references are looked up in. An entity's text is read by swapping it into t_
 * with enter() and going back with leave(). Along the way shape_ gathers facts about the document
 * for the caller.
 */
#include "check/checker.hpp"

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "xmlchars/xml_chars.hpp"

namespace kx::tool::xmlcheck {

namespace {

using namespace std::literals;

// The rules, in the words of the recommendation.
std::string production(const char *number, const char *name) {
  // The s suffix makes the first operand a std::string, without which + would be applied to two
  // char pointers. For "28" and "doctypedecl" the result is: production [28] doctypedecl.
  return "production ["s + number + "] " + name;
}
std::string constraint(const char *name) { return "well-formedness constraint: "s + name; }
// Cited both for bytes that are not valid UTF-8 and for a declared encoding that
// options_.encodingAgrees rejects.
const char *const kEncodingRule = "Character Encoding in Entities";

// ASCII bytes a Char may be.
constexpr bool asciiChar(unsigned char b) { return b >= 0x20 || b == 0x9 || b == 0xA || b == 0xD; }

// ASCII characters of text that need no second look: no '<', '&' or ']'.
constexpr std::array<bool, 128> kPlainText = [] {
  // Has 128 entries, so a byte must be tested to be below 0x80 before it is used as an index, as
  // text() does.
  std::array<bool, 128> table{};
  for (unsigned c = 0; c < 128; ++c) {
    table[c] = asciiChar(static_cast<unsigned char>(c)) && c != '<' && c != '&' && c != ']';
  }
  return table;
}();

// Folds A to Z by hand, so the result does not depend on the locale. Bytes of non-ASCII characters
// are compared as they are.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The character a predefined entity stands for; 0 for another name.
char predefinedChar(std::string_view name) {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "apos") return '\'';
  if (name == "quot") return '"';
  return 0;
}
// Works because no predefined entity stands for the character 0, so 0 is free to mean "no such
// name".
bool predefined(std::string_view name) { return predefinedChar(name) != 0; }

// Pads to at least four digits and grows when needed: 7 gives U+0007, 0x1F600 gives U+1F600. Even
// eight digits fit in the buffer.
std::string hexCode(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// A declared entity and how far its check has come. The tables own these objects through
// unique_ptr, so their addresses stay put: frames keep pointers to them, and names on the stack of
// open elements may be views into their text.
struct Entity {
  std::string name;
  std::string text;  // the replacement text
  // An unparsed entity is also external: entityDeclaration() looks for NDATA only after an
  // external identifier.
  bool external = false, unparsed = false;
  bool open = false;     // being checked now: a reference to it is a recursion
  bool checked = false;  // its text checked as content (general) or as declarations (parameter)
  bool checkedValue = false;  // its text checked inside an attribute value
  bool parameter = false;
};

// An entity's text being read, and where reading goes on after it.
struct Frame {
  std::string_view text;
  std::size_t resume;     // the offset after the reference, in the text below
  std::size_t reference;  // where the reference begins there
  Entity *entity;         // the entity of the text below (null for the document)
  std::size_t depth;      // open elements when the entity began
};

// Thrown to leave a check from any depth of calls. Besides the two entry points, piecesOf()
// catches it, taking a fault to mean that the text cannot be used there.
struct Stop {
  Violation violation;
};

// Holds one reading position and the state around it. While frames_ is empty, t_ is the document
// and p_ an offset in it; otherwise t_ is the text of entity_. Constructs that must close where
// they began compare frames_.size() or stack_.size() with the value at their start.
class Checker {
 public:
  // Keeps a view of the text and a reference to the options, copying neither, so both must outlive
  // the object.
  Checker(std::string_view text, const TextOptions &options) : t_(text), options_(options) {}

  // The declarations of a DOCTYPE at the start of the text, and each
  // internal general entity's text read where a reference may stand.
  void subset(Subset &out) {
    if (!at("<!DOCTYPE")) fail(p_, unexpected("'<!DOCTYPE'"), production("28", "doctypedecl"));
    // Reading stops after the '>' of the DOCTYPE; whatever follows in the text is not looked at.
    doctypeDeclaration();
    // Moving the table out is fine at this point, since reading the entities' texts below does not
    // consult attribute types.
    out.attributes = std::move(attributeTypes_);
    for (auto &[name, entity] : general_) {
      // External and unparsed entities get no entry in the result, as there is no text of theirs
      // to read.
      if (entity->external || entity->unparsed) continue;
      Subset::Entity &read = out.entities[name];
      // Read twice because the two places allow different things. A text holding an element can
      // stand in content and gives pieces there, but its '<' rules it out of an attribute value,
      // where the result is empty.
      read.content = piecesOf(*entity, false);
      read.value = piecesOf(*entity, true);
    }
  }

  void document() {
    // The white space is required so that a target that merely begins with xml, such as
    // xml-stylesheet, goes to instruction(). The test is made only here at offset 0; a later
    // declaration is refused by instruction().
    if (at("<?xml") && p_ + 5 < t_.size() && xml::isSpace(t_[p_ + 5])) declaration();
    bool doctype = false;
    for (;;) {
      skipS();
      if (end()) fail(p_, "the document holds no element", production("1", "document"));
      if (at("<!--")) {
        // Comments and instructions outside the root element are checked but not counted in
        // shape_; element() does the counting for those inside.
        comment();
      } else if (at("<?")) {
        instruction();
      } else if (at("<!DOCTYPE")) {
        if (doctype) fail(p_, "a second DOCTYPE", production("22", "prolog"));
        doctype = true;
        // Must come before element(), since the entities declared there decide whether a reference
        // in the content is a fault.
        doctypeDeclaration();
      } else if (byte() == '<' && p_ + 1 < t_.size() && t_[p_ + 1] != '!' && t_[p_ + 1] != '/') {
        break;
      } else {
        fail(p_, outsideRoot("before"), production("22", "prolog"));
      }
    }
    element();
    for (;;) {
      skipS();
      if (end()) {
        // Written only when the whole document has passed. After a violation the caller's Shape is
        // left as it was.
        if (options_.shape) *options_.shape = shape_;
        return;
      }
      if (at("<!--")) {
        comment();
      } else if (at("<?")) {
        instruction();
      } else if (byte() == '<' && p_ + 1 < t_.size() && startsName(p_ + 1)) {
        fail(p_, "a second root element: a document has one", production("1", "document"));
      } else {
        fail(p_, outsideRoot("after"), production("27", "Misc"));
      }
    }
  }

 private:
  // --- reading ------------------------------------------------------------

  bool end() const { return p_ >= t_.size(); }
  // Needs !end(). The unsigned type matters: bytes from 0x80 up would be negative where char is
  // signed and would pass as ASCII in tests such as b < 0x80.
  unsigned char byte() const { return static_cast<unsigned char>(t_[p_]); }
  // May be called at the end of the text, where it gives false. p_ must not lie beyond the end,
  // because compare() throws for that.
  bool at(std::string_view s) const { return t_.compare(p_, s.size(), s) == 0; }

  // Ends the check. Callers rely on it not returning: code after a call takes for granted that the
  // tested condition holds.
  [[noreturn]] void fail(std::size_t offset, std::string message, std::string rule) {
    // When the document's text was cut short, running into its end says nothing about the
    // document, so the caller's own violation is reported in place of the one found.
    if (frames_.empty() && end() && options_.cut) throw Stop{*options_.cut};
    if (!frames_.empty()) {
      // Offsets within a replacement text mean nothing to the caller, so the outermost reference
      // in the document is given while the message names the innermost entity. If &a; leads to &b;
      // and the fault is in b, the offset is that of &a; and the message speaks of &b;.
      offset = frames_.front().reference;
      message = "in the replacement text of " + std::string(entity_->parameter ? "%" : "&") +
                entity_->name + ";: " + message;
    }
    throw Stop{{offset, std::move(message), std::move(rule)}};
  }

  // Needs !end(). The order matters, because the more telling cases have to be tried before the
  // plain "text".
  std::string outsideRoot(const char *where) {
    if (at("</")) return "an end tag "s + where + " the root element";
    if (byte() == '&') return "a reference "s + where + " the root element";
    if (at("<!")) return "markup that belongs in a DOCTYPE "s + where + " the root element";
    return "text "s + where + " the root element";
  }

  // The character at p_, moving past it; a byte that is no UTF-8 or a
  // character that is no Char stops the check.
  char32_t take() {
    // Kept because decoding moves p_, while a fault has to be reported where the character begins.
    const std::size_t start = p_;
    const char32_t c = xml::decodeUtf8(t_, p_);
    if (c == xml::kNotUtf8) {
      std::string bytes;
      // Shows up to four bytes, the longest a UTF-8 sequence can be, and fewer at the end of the
      // text.
      for (std::size_t i = start; i < t_.size() && i < start + 4; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(t_[i]));
        bytes += hex;
      }
      fail(start, "bytes not valid in UTF-8:" + bytes, kEncodingRule);
    }
    if (!xml::isChar(c)) {
      fail(start, "character " + hexCode(c) + " is not allowed in XML", production("2", "Char"));
    }
    return c;
  }

  // Moves past characters until one of the ASCII stop bytes (or the end).
  template <class Stops>
  void skipChars(Stops stops) {
    while (p_ < t_.size()) {
      const unsigned char b = byte();
      if (b < 0x80) {
        // Asked before the check for legal characters, so a caller may stop at control bytes and
        // treat them itself, as valuePieces() does.
        if (stops(b)) return;
        // A control byte that is no Char: take() is called here for the failure it raises, not to
        // advance.
        if (!asciiChar(b)) take();
        ++p_;
      } else {
        take();
      }
    }
  }

  // The result tells whether there was any white space. Several callers keep it and complain only
  // once they see that something follows that needs the gap.
  bool skipS() {
    const std::size_t start = p_;
    while (p_ < t_.size() && xml::isSpace(t_[p_])) ++p_;
    return p_ != start;
  }

  void requireS(const char *where, const std::string &rule) {
    if (!skipS()) fail(p_, unexpected("white space "s + where), rule);
  }

  // Decodes with a copy of the offset, so p_ stays where it is. Past the end it gives false, which
  // lets callers ask about p_ + 1 without a test of their own.
  bool startsName(std::size_t at) const {
    std::size_t i = at;
    return at < t_.size() && xml::isNameStartChar(xml::decodeUtf8(t_, i));
  }

  // A Name at p_; what names what was looked for when there is none.
  std::string_view name(const char *what, const std::string &rule) {
    // The view returned points into t_, which may be the document or an entity's text, and is as
    // long-lived as that text.
    const std::size_t start = p_;
    if (!startsName(p_)) fail(p_, unexpected(what), rule);
    while (p_ < t_.size()) {
      std::size_t next = p_;
      const unsigned char b = byte();
      // ASCII bytes are tested directly; a longer character is decoded into next, and p_ moves
      // over it only when it belongs to the name.
      if (b < 0x80 ? !xml::isNameChar(b) : !xml::isNameChar(xml::decodeUtf8(t_, next))) break;
      p_ = b < 0x80 ? p_ + 1 : next;
    }
    return t_.substr(start, p_ - start);
  }

  // Differs from name() in having no rule for the first character: 1a is a name token but not a
  // name.
  std::string_view nmtoken(const std::string &rule) {
    const std::size_t start = p_;
    while (p_ < t_.size()) {
      std::size_t next = p_;
      if (!xml::isNameChar(xml::decodeUtf8(t_, next))) break;
      p_ = next;
    }
    if (p_ == start) fail(p_, unexpected("a name token"), rule);
    return t_.substr(start, p_ - start);
  }

  // "expected X, found Y", naming a parameter-entity reference where one stands.
  std::string unexpected(const std::string &what) {
    // Builds a message from what stands at p_, but may throw instead of returning: for a
    // parameter-entity reference, which has a rule of its own, and for bytes that are no UTF-8.
    // The end has to be tested first, since the lines below read a byte.
    if (end())
      return "expected " + what + ", found the end of the " + (entity_ ? "entity" : "file");
    if (byte() == '%' && startsName(p_ + 1)) {
      std::size_t i = p_ + 1;
      while (i < t_.size() && t_[i] != ';' && !xml::isSpace(t_[i])) ++i;
      if (i < t_.size() && t_[i] == ';') {
        // Thrown directly, so this message carries no "in the replacement text of" prefix; the
        // offset is still moved to the outermost reference, as in fail().
        throw Stop{{frames_.empty() ? p_ : frames_.front().reference,
                    "a parameter-entity reference inside a markup declaration of the internal "
                    "subset",
                    constraint("PEs in Internal Subset")}};
      }
    }
    std::size_t next = p_;
    const char32_t c = xml::decodeUtf8(t_, next);
    if (c == xml::kNotUtf8) take();  // names the bytes
    std::string found;
    // Control and illegal characters are shown by their code, as printing them could garble the
    // message.
    if (!xml::isChar(c) || c < 0x20) {
      found = hexCode(c);
    } else {
      found = "'" + std::string(t_.substr(p_, next - p_)) + "'";
    }
    return "expected " + what + ", found " + found;
  }

  void expect(char c, const char *what, const std::string &rule) {
    if (end() || t_[p_] != c) fail(p_, unexpected(what), rule);
    ++p_;
  }

  // Does not look at what follows the word; the caller's next demand, such as eq(), rejects a
  // longer word.
  void keyword(std::string_view word, const std::string &rule) {
    if (!at(word)) fail(p_, unexpected("'" + std::string(word) + "'"), rule);
    p_ += word.size();
  }

  void eq(const std::string &rule) {
    skipS();
    expect('=', "'='", rule);
    skipS();
  }

  // --- frames: entity replacement texts read in place of their reference ----

  void enter(Entity *entity, std::size_t reference) {
    // p_ must already be past the reference, for it is saved as the place to resume. The number of
    // open elements is saved too, so that the entity can be held to closing exactly what it opens.
    frames_.push_back({t_, p_, reference, entity_, stack_.size()});
    entity->open = true;
    entity_ = entity;
    t_ = entity->text;
    p_ = 0;
  }

  // Undoes enter(). A caller that wants to mark the finished entity as checked has to do so
  // before, because entity_ names the text below afterwards.
  void leave() {
    const Frame frame = frames_.back();
    frames_.pop_back();
    entity_->open = false;
    entity_ = frame.entity;
    t_ = frame.text;
    p_ = frame.resume;
  }

  // Whether an undeclared entity is a fault. With an external subset or a parameter-entity
  // reference the declaration may stand where this check has not looked, so the name is let pass,
  // unless standalone='yes' promises that nothing depends on such places.
  bool wfcApplies() const { return standalone_ || (!externalSubset_ && !parameterReferenced_); }

  Entity *general(std::string_view name) {
    // The maps use std::less<>, so the view is looked up without making a string of it.
    const auto found = general_.find(name);
    return found == general_.end() ? nullptr : found->second.get();
  }

  // A character reference at p_ ("&#"); returns its character.
  char32_t characterReference() {
    const std::size_t start = p_;
    p_ += 2;
    // Only a small x marks hexadecimal digits; with a capital X no digit is found and the
    // reference is refused.
    const bool hex = !end() && t_[p_] == 'x';
    if (hex) ++p_;
    char32_t value = 0;
    std::size_t digits = 0;
    for (; !end(); ++p_, ++digits) {
      const char c = t_[p_];
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = unsigned(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = unsigned(c - 'a' + 10);
      } else if (hex && c >= 'A' && c <= 'F') {
        digit = unsigned(c - 'A' + 10);
      } else {
        break;
      }
      // Once past 0x10FFFF the value no longer grows, so a long row of digits cannot wrap around
      // to a legal character. The largest step, 0x10FFFF * 16 + 15, fits in 32 bits. Example:
      // &#x41; gives 4, then 4 * 16 + 1 = 65, the letter A.
      value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + digit;
    }
    if (digits == 0) {
      fail(p_, unexpected(hex ? "a hexadecimal digit" : "a digit"), production("66", "CharRef"));
    }
    expect(';', "';' to end the character reference", production("66", "CharRef"));
    if (!xml::isChar(value)) {
      fail(start,
           "the character reference " + std::string(t_.substr(start, p_ - start)) +
               " names no XML character",
           constraint("Legal Character"));
    }
    return value;
  }

  // "&name;" at p_, past it; the name.
  std::string_view entityReference() {
    // Steps over the '&', and back again on failure so that the '&' itself is reported.
    if (!startsName(++p_)) {
      --p_;
      fail(p_, "'&' that begins no reference (a literal '&' is written &amp;)",
           production("68", "EntityRef"));
    }
    const std::size_t start = p_ - 1;
    const std::string_view found = name("a name after '&'", production("68", "EntityRef"));
    if (end() || byte() != ';') {
      // Reported at the '&' rather than at the missing ';', because a literal '&' written without
      // escaping is the likely cause.
      fail(start,
           "the reference '&" + std::string(found) +
               "' does not end with ';' (a literal '&' is written &amp;)",
           production("68", "EntityRef"));
    }
    ++p_;
    return found;
  }

  // The entity a reference names, or null when there is nothing to check;
  // inValue for an attribute value, else content.
  Entity *referenced(std::string_view name, std::size_t reference, bool inValue) {
    // Asked first, so a declaration of lt or amp in the DOCTYPE does not change how references to
    // them are treated.
    if (predefined(name)) return nullptr;
    Entity *entity = general(name);
    if (!entity) {
      if (wfcApplies()) {
        fail(reference, "the entity '" + std::string(name) + "' is not declared",
             constraint("Entity Declared"));
      }
      return nullptr;
    }
    if (entity->unparsed) {
      fail(reference, "a reference to the unparsed entity '" + std::string(name) + "'",
           constraint("Parsed Entity"));
    }
    if (entity->external) {
      if (inValue) {
        fail(reference,
             "an attribute value refers to the external entity '" + std::string(name) + "'",
             constraint("No External Entity References"));
      }
      return nullptr;  // not read
    }
    // Must come before the test of the flags below: they tell that a text was checked at some
    // time, not that it is free to be entered now.
    if (entity->open) {
      fail(reference, "the entity '" + std::string(name) + "' refers to itself",
           constraint("No Recursion"));
    }
    // Each text is entered at most once per kind of place. Without this, entities that each name
    // the next one twice would double the work at every level: 30 levels would mean about a
    // billion readings.
    if (inValue ? entity->checkedValue : entity->checked) return nullptr;
    return entity;
  }

  // --- entities' texts as a reader of values takes them ----------------------

  // The entity's replacement text read on its own, in content or in an
  // attribute value; none when it cannot stand there.
  std::optional<std::vector<Subset::Piece>> piecesOf(Entity &entity, bool inValue) {
    // Starts with one empty piece, so pieces.back() is valid from the first character on.
    std::vector<Subset::Piece> pieces(1);
    const std::string_view document = t_;
    const std::size_t position = p_;
    t_ = entity.text;
    p_ = 0;
    // Set by hand because enter() is not used here; it lets referenced() notice a text that comes
    // back to itself through an attribute value.
    entity.open = true;
    bool read = true;
    try {
      if (inValue) {
        valuePieces(pieces);
      } else {
        contentPieces(pieces);
      }
    } catch (Stop &) {
      // The fault itself is dropped. It matters only if the document uses the entity, and the
      // empty result says so.
      read = false;
    }
    // A fault may leave texts open: none is now.
    entity.open = false;
    // Each frame holds the entity of the text below it, and entity_ is the innermost one, so both
    // have to be cleared. A flag left set would make a later entity look recursive.
    for (const Frame &frame : frames_) {
      if (frame.entity) frame.entity->open = false;
    }
    if (entity_) entity_->open = false;
    // After a fault these still describe the abandoned text. They must be empty before the next
    // call, since endTag() and fail() judge by them.
    frames_.clear();
    entity_ = nullptr;
    stack_.clear();
    holding_.clear();
    t_ = document;
    p_ = position;
    if (!read) return std::nullopt;
    return pieces;
  }

  // A reference at p_ ('&') as a piece: a character appended, or another
  // entity named.
  void referencePiece(std::vector<Subset::Piece> &pieces, bool inValue) {
    if (at("&#")) {
      // The character goes in as data and is not read again, so &#60; gives a '<' that begins no
      // markup.
      xml::encodeUtf8(characterReference(), pieces.back().characters);
      return;
    }
    const std::size_t start = p_;
    const std::string_view name = entityReference();
    if (const char c = predefinedChar(name)) {
      pieces.back().characters.push_back(c);
      return;
    }
    // An undeclared name is no fault here: the piece names it, and the reader of the pieces has to
    // deal with it.
    const Entity *entity = general(name);
    if (entity && entity->unparsed) {
      fail(start, "a reference to the unparsed entity '" + std::string(name) + "'",
           constraint("Parsed Entity"));
    }
    if (entity && entity->external && inValue) {
      fail(start, "an attribute value refers to the external entity '" + std::string(name) + "'",
           constraint("No External Entity References"));
    }
    // A reference ends the current piece and begins a new one. The text x&a;y gives two pieces, x
    // with the reference a, then y with none; hence the last piece has no reference, though it may
    // be empty.
    pieces.back().reference = name;
    pieces.emplace_back();
  }

  // Balanced markup: character data and CDATA sections give characters.
  void contentPieces(std::vector<Subset::Piece> &pieces) {
    // The tags are checked for balance but leave no trace in the pieces: a, an element holding c,
    // then d come out as the characters acd.
    const std::string rule = production("43", "content");
    while (!end()) {
      const std::size_t start = p_;
      if (byte() == '&') {
        referencePiece(pieces, false);
      } else if (byte() != '<') {
        // text() checks the characters and moves p_; the span it passed over is then copied
        // unchanged.
        text();
        pieces.back().characters.append(t_.substr(start, p_ - start));
      } else if (at("</")) {
        // Needed before endTag(), which takes the innermost open element without asking whether
        // there is one.
        if (stack_.empty()) fail(p_, "an end tag the entity did not open", rule);
        endTag();
      } else if (at("<!--")) {
        comment();
      } else if (at("<![CDATA[")) {
        cdata();
        // Leaves out the 9 bytes of the opener and the 3 of the closer. A section of 14 bytes from
        // offset 0 gives 14 - 3 - 9 = 2 characters, beginning at 9.
        pieces.back().characters.append(t_.substr(start + 9, p_ - 3 - (start + 9)));
      } else if (at("<?")) {
        instruction();
      } else if (at("<!")) {
        fail(p_, "markup declarations belong in the DOCTYPE", rule);
      } else {
        startTag();
      }
    }
    if (!stack_.empty()) {
      fail(p_, "the element <" + std::string(stack_.back()) + "> is not closed in the entity",
           rule);
    }
  }

  // No '<'; each white space character a space.
  void valuePieces(std::vector<Subset::Piece> &pieces) {
    while (!end()) {
      const std::size_t start = p_;
      // Quotes do not stop the scan: in an entity's text they are plain characters and cannot end
      // the attribute value. The test for bytes below the space catches tabs and line ends, which
      // are replaced further down.
      skipChars([](unsigned char b) { return b == '<' || b == '&' || b < ' '; });
      pieces.back().characters.append(t_.substr(start, p_ - start));
      if (end()) return;
      if (byte() == '<') {
        fail(p_, "'<' inside an attribute value (write &lt;)",
             constraint("No < in Attribute Values"));
      }
      if (byte() == '&') {
        referencePiece(pieces, true);
      } else {
        // Lets tab, line feed and carriage return pass and stops at other control characters.
        take();
        pieces.back().characters.push_back(' ');
      }
    }
  }

  // --- markup -------------------------------------------------------------

  void declaration() {
    // Moves over the five bytes of the opener, which document() has already matched. The parts are
    // then taken in a fixed order, version, encoding, standalone, so another order fails at the
    // closing '?>'.
    p_ += 5;
    const std::string rule = production("23", "XMLDecl");
    skipS();
    keyword("version", production("24", "VersionInfo"));
    eq(production("24", "VersionInfo"));
    const std::string_view version = quoted(production("24", "VersionInfo"));
    // Accepts 1. followed by one or more digits: 1.0 and 1.10 pass, while 1. and 2.0 do not.
    bool versionOk = version.size() > 2 && version.starts_with("1.");
    for (std::size_t i = 2; versionOk && i < version.size(); ++i) {
      versionOk = version[i] >= '0' && version[i] <= '9';
    }
    if (!versionOk) {
      // quoted() has moved past the closing quote, so the value begins its own length plus one
      // before p_. For a 3-byte value ending there at p_ = 19 that is 15.
      fail(p_ - version.size() - 1, "the version '" + std::string(version) + "' is no XML 1.x",
           production("26", "VersionNum"));
    }
    bool space = skipS();
    if (at("encoding")) {
      if (!space) fail(p_, unexpected("white space"), rule);
      p_ += 8;
      eq(production("80", "EncodingDecl"));
      // p_ stands on the opening quote, so the name begins one further. If there is no quote,
      // quoted() fails and the offset goes unused.
      const std::size_t start = p_ + 1;
      const std::string_view name = quoted(production("80", "EncodingDecl"));
      bool nameOk = !name.empty();
      for (std::size_t i = 0; nameOk && i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // The first character must be an ASCII letter; digits, '.', '_' and '-' may follow, as in
        // UTF-8.
        nameOk = letter || (i > 0 && ((c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'));
      }
      if (!nameOk) {
        fail(start, "'" + std::string(name) + "' is no encoding name", production("81", "EncName"));
      }
      if (options_.encodingAgrees) {
        // The callback returns a reason when the declared name does not suit the text, and nothing
        // otherwise. It is asked only about names that are well formed.
        if (auto why = options_.encodingAgrees(name)) fail(start, std::move(*why), kEncodingRule);
      }
      // Taken anew, because the white space before standalone must now follow the encoding and not
      // the version.
      space = skipS();
    }
    if (at("standalone")) {
      if (!space) fail(p_, unexpected("white space"), rule);
      p_ += 10;
      eq(production("32", "SDDecl"));
      const std::string_view value = quoted(production("32", "SDDecl"));
      if (value != "yes" && value != "no") {
        fail(p_ - value.size() - 1, "standalone is 'yes' or 'no', not '" + std::string(value) + "'",
             production("32", "SDDecl"));
      }
      // Affects later checks: with yes, undeclared general and parameter entities are faults even
      // where an external subset exists.
      standalone_ = value == "yes";
      skipS();
    }
    if (!at("?>")) fail(p_, unexpected("'?>' to end the XML declaration"), rule);
    p_ += 2;
  }

  // A value in quotes of the declaration, its characters checked.
  std::string_view quoted(const std::string &rule) {
    if (end() || (byte() != '"' && byte() != '\'')) fail(p_, unexpected("a quoted value"), rule);
    const char quote = t_[p_++];
    const std::size_t start = p_;
    // Also stops at '?' and '<', which no value here may hold, so that a forgotten closing quote
    // is reported near the declaration instead of far down the document.
    skipChars([&](unsigned char b) { return b == quote || b == '?' || b == '<'; });
    if (end() || byte() != quote) fail(p_, unexpected("the closing quote"), rule);
    // The length is computed with p_ still on the closing quote; the increment then steps over it.
    return t_.substr(start, p_++ - start);
  }

  void comment() {
    const std::size_t start = p_;
    p_ += 4;
    for (;;) {
      skipChars([](unsigned char b) { return b == '-'; });
      // Within an entity the end is that of its text, so a comment cannot begin in an entity and
      // close outside it.
      if (end()) fail(start, "the comment is not closed with '-->'", production("15", "Comment"));
      if (at("--")) {
        if (at("-->")) {
          p_ += 3;
          return;
        }
        // Two hyphens may stand only as part of the closer. A comment that ends with three hyphens
        // before '>' is refused too, because its first two are not followed by '>'.
        fail(p_, "'--' inside a comment", production("15", "Comment"));
      }
      ++p_;
    }
  }

  void instruction() {
    const std::size_t start = p_;
    p_ += 2;
    const std::string_view target =
        name("the target name of a processing instruction", production("16", "PI"));
    // The name is reserved in any mix of cases. The exact lower-case form gets its own message,
    // since it is most likely a declaration that something was put in front of.
    if (sameIgnoringCase(target, "xml")) {
      fail(start,
           target == "xml"
               ? "an XML declaration that does not stand at the very start of the file"
               : "the processing-instruction target '" + std::string(target) + "' is reserved",
           production("17", "PITarget"));
    }
    // An instruction without data ends right after its target; with data, white space has to come
    // between.
    if (at("?>")) {
      p_ += 2;
      return;
    }
    requireS("after the target name", production("16", "PI"));
    for (;;) {
      skipChars([](unsigned char b) { return b == '?'; });
      if (end()) {
        fail(start, "the processing instruction is not closed with '?>'", production("16", "PI"));
      }
      if (at("?>")) {
        p_ += 2;
        // Called when p_ is past the closer, because the span searched ends at p_.
        commentOpenerIn(start);
        return;
      }
      ++p_;
    }
  }

  void cdata() {
    const std::size_t start = p_;
    p_ += 9;
    for (;;) {
      skipChars([](unsigned char b) { return b == ']'; });
      if (end())
        fail(start, "the CDATA section is not closed with ']]>'", production("18", "CDSect"));
      if (at("]]>")) {
        p_ += 3;
        commentOpenerIn(start);
        return;
      }
      // Moves by a single ']', so that a section ending in ]]]> is closed by its last two brackets
      // and keeps the first as data.
      ++p_;
    }
  }

  // An attribute value at p_: in quotes, no '<', references that resolve to
  // text without '<' (each entity's text looked at once).
  void attributeValue(const std::string &rule) {
    if (end() || (byte() != '"' && byte() != '\'')) {
      fail(p_, unexpected("a value in quotes"), rule);
    }
    const char quote = t_[p_++];
    // base is the depth at which the value began, which need not be 0, as the tag may itself stand
    // in an entity's text. The value has to end at that same depth.
    const std::size_t start = p_, base = frames_.size();
    for (;;) {
      skipChars([&](unsigned char b) { return b == quote || b == '<' || b == '&'; });
      if (end()) {
        if (frames_.size() > base) {
          // The end of an entity's text: note it as checked for values, then go on behind the
          // reference. The flag must be set while entity_ still names it.
          entity_->checkedValue = true;
          leave();
          continue;
        }
        fail(start - 1, "the attribute value is not closed", production("10", "AttValue"));
      }
      const char b = t_[p_];
      if (b == quote) {
        ++p_;
        // A quote inside an entity's text is data and does not end the value; only one at the
        // starting depth does.
        if (frames_.size() == base) return;
        continue;
      }
      if (b == '<') {
        fail(p_, "'<' inside an attribute value (write &lt;)",
             constraint("No < in Attribute Values"));
      }
      const std::size_t reference = p_;
      if (at("&#")) {
        // Only the form is checked, so a value may contain &#60; directly. In an entity declared
        // with &#60; the reference was already replaced by entityValue(), and the '<' now in its
        // text is refused above.
        characterReference();
      } else if (Entity *entity = referenced(entityReference(), reference, true)) {
        enter(entity, reference);
      }
    }
  }

  // --- elements -----------------------------------------------------------

  // The root element and everything in it, element by element with a stack
  // of open names, entity by entity with a stack of frames.
  void element() {
    // A root element without content leaves stack_ empty, so the loop is not entered at all.
    startTag();
    while (!stack_.empty()) {
      if (end()) {
        if (!frames_.empty()) {
          // The entity has to leave as many elements open as it found. Fewer cannot occur, since
          // endTag() refuses to close below the saved depth, so a difference means something was
          // left open.
          if (stack_.size() != frames_.back().depth) {
            fail(p_, "the element <" + std::string(stack_.back()) + "> is not closed in the entity",
                 production("43", "content"));
          }
          entity_->checked = true;
          leave();
          continue;
        }
        fail(p_, "the file ends before the end tag of <" + std::string(stack_.back()) + ">",
             production("39", "element"));
      }
      // Reports progress about every 64 MiB. Only the document's own text counts, because p_
      // within an entity is an offset of another kind.
      if (frames_.empty() && p_ >= nextPassed_ && options_.passed) {
        options_.passed(p_);
        nextPassed_ = p_ + (std::size_t{64} << 20);
      }
      const unsigned char b = byte();
      if (b == '<') {
        if (at("</")) {
          endTag();
        } else if (at("<!--")) {
          comment();
          if (frames_.empty()) ++shape_.comments;
        } else if (at("<![CDATA[")) {
          cdata();
          // Counts as text even when the section holds nothing but white space.
          holds(kText);
        } else if (at("<?")) {
          instruction();
          if (frames_.empty()) ++shape_.instructions;
        } else if (at("<!")) {
          fail(p_, "markup declarations belong in the DOCTYPE", production("43", "content"));
        } else {
          startTag();
        }
      } else if (b == '&') {
        const std::size_t reference = p_;
        // Has to come before enter(): once a frame is open, holds() ignores the call.
        holds(kText);  // the library keeps references as text
        if (at("&#")) {
          characterReference();
        } else if (Entity *entity = referenced(entityReference(), reference, false)) {
          enter(entity, reference);
        }
      } else if (text()) {
        holds(kText);
      }
    }
  }

  // Character data; whether any of it is not white space.
  bool text() {
    bool words = false;
    while (p_ < t_.size()) {
      const unsigned char b = byte();
      if (b < 0x80) {
        // The fast path for the bulk of a document: one table look-up per byte. What is left over
        // needs a decision of its own below.
        if (kPlainText[b]) {
          words |= b > ' ';
          ++p_;
        } else if (b == ']') {
          if (at("]]>")) {
            fail(p_, "']]>' in text (write ]]&gt;)", production("14", "CharData"));
          }
          ++p_;
        } else if (b == '<' || b == '&') {
          return words;
        } else {
          // Only control characters that are no Char get here, and take() stops the check at them.
          take();
        }
      } else {
        take();
        words = true;
      }
    }
    return words;
  }

  // What the innermost open element holds, for a write's sake: text, child
  // elements; both is doubtful. Entities' texts are the library's no more.
  static constexpr unsigned char kText = 1, kChild = 2;
  void holds(unsigned char what) {
    // Nothing is noted within an entity's text, nor for the root element itself, which has no
    // parent.
    if (!frames_.empty() || holding_.empty()) return;
    holding_.back() |= what;
    if (holding_.back() == (kText | kChild)) shape_.doubtful = true;
  }

  // "<!--" inside a span of the document's own text, which the library
  // would take for a comment.
  void commentOpenerIn(std::size_t from) {
    if (frames_.empty() && t_.substr(from, p_ - from).find("<!--") != std::string_view::npos) {
      shape_.doubtful = true;
    }
  }

  void startTag() {
    const std::size_t start = p_;
    ++p_;
    if (!startsName(p_)) {
      fail(start, "'<' that begins no markup (a literal '<' is written &lt;)",
           production("43", "content"));
    }
    const std::string_view element = name("an element name", production("40", "STag"));
    // Both containers are reused from tag to tag to save allocations, so they have to be emptied
    // together at the start.
    attributes_.clear();
    seen_.clear();
    for (;;) {
      const bool space = skipS();
      if (end()) {
        fail(start, "the start tag of <" + std::string(element) + "> is not closed",
             production("40", "STag"));
      }
      if (byte() == '>') {
        ++p_;
        // Noted before the push, because the new element is a child of the one that is innermost
        // until then. In the other order it would be recorded as its own child.
        holds(kChild);
        stack_.push_back(element);
        holding_.push_back(0);
        return;
      }
      // No push here, since an empty-element tag opens nothing and no end tag will come.
      if (at("/>")) {
        p_ += 2;
        holds(kChild);
        return;
      }
      if (!space || !startsName(p_)) {
        fail(p_, unexpected(space ? "an attribute name, '>' or '/>'" : "white space, '>' or '/>'"),
             production("40", "STag"));
      }
      // Marks the name for the duplicate message. From here to the end of the loop body the
      // variable hides the member function at(), so tests of that kind have to stand above.
      const std::size_t at = p_;
      const std::string_view attribute = name("an attribute name", production("41", "Attribute"));
      skipS();
      if (end() || byte() != '=') {
        fail(p_, unexpected("'=' and a value for the attribute '" + std::string(attribute) + "'"),
             production("41", "Attribute"));
      }
      ++p_;
      skipS();
      const std::size_t value = p_;
      attributeValue(production("41", "Attribute"));
      commentOpenerIn(value);
      if (attribute == "CMTNODE" && frames_.empty()) shape_.doubtful = true;
      // Names are compared as written, without regard to namespaces, so two prefixes bound to one
      // URI count as different here. A repeated name is reported at its second appearance.
      if (!unique(attribute)) {
        fail(at,
             "the attribute '" + std::string(attribute) + "' appears twice in <" +
                 std::string(element) + ">",
             constraint("Unique Attribute Names"));
      }
    }
  }

  // Whether the name is new among the tag's attributes; a set once there are many.
  bool unique(std::string_view attribute) {
    // Up to 16 names a plain search does. The 16th copies them all into the set, and from the 17th
    // on only the set is used, so a tag with very many attributes does not cost quadratic time.
    if (attributes_.size() < 16) {
      for (std::string_view other : attributes_) {
        if (other == attribute) return false;
      }
      attributes_.push_back(attribute);
      if (attributes_.size() == 16) seen_.insert(attributes_.begin(), attributes_.end());
      return true;
    }
    return seen_.insert(attribute).second;
  }

  void endTag() {
    const std::size_t start = p_;
    p_ += 2;
    const std::string_view element = name("an element name", production("42", "ETag"));
    skipS();
    expect('>', "'>' to end the end tag", production("42", "ETag"));
    // An end tag within an entity may close only what that entity opened. At the saved depth the
    // innermost open element belongs to the text outside.
    if (!frames_.empty() && stack_.size() == frames_.back().depth) {
      fail(
          start,
          "the end tag </" + std::string(element) + "> closes an element opened outside the entity",
          production("43", "content"));
    }
    // Needs an open element. element() guarantees it by its loop condition, contentPieces() by a
    // test before the call.
    if (stack_.back() != element) {
      fail(start,
           "the end tag </" + std::string(element) + "> does not match the start tag <" +
               std::string(stack_.back()) + ">",
           constraint("Element Type Match"));
    }
    // The two vectors run in parallel, one entry per open element, and must be popped together.
    stack_.pop_back();
    holding_.pop_back();
  }

  // --- the DOCTYPE and its internal subset --------------------------------

  void doctypeDeclaration() {
    const std::string rule = production("28", "doctypedecl");
    p_ += 9;
    requireS("after '<!DOCTYPE'", rule);
    // Checked for its form only; it is not compared with the root element that follows.
    name("the root element's name", rule);
    if (skipS() && (at("SYSTEM") || at("PUBLIC"))) {
      externalId(false);
      // Set before the internal subset is read, because default attribute values in it already ask
      // wfcApplies().
      externalSubset_ = true;
      skipS();
    }
    if (!end() && byte() == '[') {
      ++p_;
      const std::size_t start = p_, comments = subsetComments_;
      internalSubset();
      // p_ is past the ']', so one is taken off to leave it out. The difference of the counters
      // gives the comments read in this subset.
      subsetDoubtful(t_.substr(start, p_ - 1 - start), subsetComments_ - comments);
      skipS();
    }
    expect('>', "'>' to end the DOCTYPE", rule);
  }

  void internalSubset() {
    const std::string rule = production("28b", "intSubset");
    // Parameter entities raise the depth above this; the subset may end only at the depth where it
    // began.
    const std::size_t base = frames_.size();
    for (;;) {
      skipS();
      if (end()) {
        if (frames_.size() > base) {
          entity_->checked = true;
          leave();
          continue;
        }
        fail(p_, "the internal subset is not closed with ']'", rule);
      }
      const std::size_t start = p_;
      // A ']' within a parameter entity's text does not end the subset and falls through to the
      // error for an unexpected character.
      if (byte() == ']' && frames_.size() == base) {
        ++p_;
        return;
      }
      if (byte() == '%') {
        parameterReference(start);
      } else if (at("<!ELEMENT")) {
        elementDeclaration();
      } else if (at("<!ATTLIST")) {
        attlistDeclaration();
      } else if (at("<!ENTITY")) {
        entityDeclaration();
      } else if (at("<!NOTATION")) {
        notationDeclaration();
      } else if (at("<!--")) {
        comment();
        // Comments from entities are left out, because the count is compared with the openers in
        // the document's own text.
        if (frames_.size() == base) ++subsetComments_;
      } else if (at("<?")) {
        instruction();
      } else if (at("<![")) {
        fail(p_, "a conditional section in the internal subset", rule);
      } else {
        fail(p_, unexpected("a markup declaration"), rule);
      }
    }
  }

  // The library takes the internal subset to end at its first ']', and
  // removes every "<!--" to its "-->" first: a ']' inside the subset, or an
  // opener that begins none of its comments, is read otherwise.
  void subsetDoubtful(std::string_view subset, std::size_t comments) {
    std::size_t openers = 0;
    // An entity value that holds '<!--' gives one opener more than there are comments, so the
    // numbers differ and the subset counts as doubtful.
    for (std::size_t at = 0; (at = subset.find("<!--", at)) != subset.npos; at += 4) ++openers;
    if (openers != comments || subset.find(']') != subset.npos) shape_.doubtful = true;
  }

  void parameterReference(std::size_t start) {
    ++p_;
    const std::string_view found = name("a name after '%'", production("69", "PEReference"));
    expect(';', "';' to end the parameter-entity reference", production("69", "PEReference"));
    // Set even if the entity is declared and read: from then on undeclared general entities are
    // tolerated unless the document is standalone.
    parameterReferenced_ = true;
    const auto entry = parameters_.find(found);
    Entity *entity = entry == parameters_.end() ? nullptr : entry->second.get();
    if (!entity || entity->external) {
      // Without standalone the declaration may be somewhere not read here, so a missing one is let
      // pass.
      if (!entity && standalone_) {
        fail(start, "the parameter entity '" + std::string(found) + "' is not declared",
             constraint("Entity Declared"));
      }
      // Not read: what follows may depend on it, so later declarations count for nothing.
      declarationsIgnored_ = true;
      return;
    }
    if (entity->open) {
      fail(start, "the parameter entity '" + std::string(found) + "' refers to itself",
           constraint("No Recursion"));
    }
    // A second reference can be skipped: the declarations in the text were recorded the first
    // time, and a repeated declaration does not replace the first.
    if (!entity->checked) enter(entity, start);
  }

  // Checks the grammar of the content model and keeps nothing of it; elements in the document are
  // not held against it.
  void elementDeclaration() {
    const std::string rule = production("45", "elementdecl");
    p_ += 9;
    requireS("after '<!ELEMENT'", rule);
    name("an element name", rule);
    requireS("after the element name", rule);
    if (at("EMPTY")) {
      p_ += 5;
    } else if (at("ANY")) {
      p_ += 3;
    } else if (!end() && byte() == '(') {
      ++p_;
      // White space is allowed between '(' and #PCDATA, so it has to go before the choice between
      // the two kinds of model.
      skipS();
      if (at("#PCDATA")) {
        mixed();
      } else {
        children();
      }
    } else {
      fail(p_, unexpected("EMPTY, ANY or '('"), production("46", "contentspec"));
    }
    skipS();
    expect('>', "'>' to end the element declaration", rule);
  }

  void mixed() {
    const std::string rule = production("51", "Mixed");
    p_ += 7;
    skipS();
    if (!end() && byte() == ')') {
      ++p_;
      // With #PCDATA alone the star is optional; once names are listed, as in (#PCDATA|b)*, it is
      // required.
      if (!end() && byte() == '*') ++p_;
      return;
    }
    for (;;) {
      skipS();
      if (!end() && byte() == ')') {
        ++p_;
        expect('*', "'*' after a list of names with #PCDATA", rule);
        return;
      }
      expect('|', "'|' or ')'", rule);
      skipS();
      name("an element name", rule);
    }
  }

  // A content model after its first '(': groups held in a stack of their
  // separators, never in a recursion.
  void children() {
    const std::string rule = production("47", "children");
    // One entry per open group: 0 until its first separator, then '|' or ','. For (a,(b|c)*) the
    // stack goes from 0 to ',' and a second entry from 0 to '|'; each ')' removes one, and the
    // empty stack ends the model.
    std::vector<char> groups{0};
    for (;;) {
      // A content particle: a name or a group.
      skipS();
      if (!end() && byte() == '(') {
        ++p_;
        groups.push_back(0);
        continue;
      }
      name("an element name or '('", production("48", "cp"));
      quantifier();
      for (;;) {
        skipS();
        if (end()) fail(p_, unexpected("')'"), rule);
        const char c = t_[p_];
        if (c == ')') {
          ++p_;
          groups.pop_back();
          // Read before the test for the end, so that the sign after the outermost group is
          // consumed as well.
          quantifier();
          if (groups.empty()) return;
          continue;
        }
        if (c != '|' && c != ',') fail(p_, unexpected("'|', ',' or ')'"), rule);
        // The first separator fixes the kind of the group, and later ones must match it. An inner
        // group has its own entry and may differ.
        if (groups.back() == 0) groups.back() = c;
        if (groups.back() != c) {
          fail(p_, "'|' and ',' mixed in one group",
               production(c == '|' ? "49" : "50", c == '|' ? "choice" : "seq"));
        }
        ++p_;
        break;
      }
    }
  }

  // Takes one sign at most and skips no white space, so a sign set apart from its name or group is
  // left for the caller to refuse.
  void quantifier() {
    if (!end() && (byte() == '?' || byte() == '*' || byte() == '+')) ++p_;
  }

  void attlistDeclaration() {
    const std::string rule = production("52", "AttlistDecl");
    p_ += 9;
    requireS("after '<!ATTLIST'", rule);
    const std::string_view element = name("an element name", rule);
    for (;;) {
      const bool space = skipS();
      if (!end() && byte() == '>') {
        ++p_;
        return;
      }
      if (!space) fail(p_, unexpected("white space or '>'"), production("53", "AttDef"));
      const std::string_view attribute =
          name("an attribute name or '>'", production("53", "AttDef"));
      requireS("after the attribute name", production("53", "AttDef"));
      const Subset::Type type = attributeType();
      // The first declaration of an attribute binds.
      if (!declarationsIgnored_) {
        auto &declared = attributeTypes_[std::string(element)];
        if (declared.find(attribute) == declared.end()) declared.emplace(attribute, type);
      }
      requireS("after the attribute type", production("53", "AttDef"));
      const std::string defaultRule = production("60", "DefaultDecl");
      if (at("#REQUIRED")) {
        p_ += 9;
      } else if (at("#IMPLIED")) {
        p_ += 8;
      } else {
        if (at("#FIXED")) {
          p_ += 6;
          requireS("after #FIXED", defaultRule);
        }
        // A default value is read with the entities known so far. One that uses an entity declared
        // further down fails as undeclared when wfcApplies() holds.
        attributeValue(defaultRule);
      }
    }
  }

  Subset::Type attributeType() {
    const std::string rule = production("54", "AttType");
    if (!end() && byte() == '(') {
      enumeration(false);
      return Subset::Type::Tokens;
    }
    // The whole word is read before it is compared, so IDREF is not taken for ID with something
    // behind it.
    const std::size_t start = p_;
    const std::string_view type = name("an attribute type", rule);
    static constexpr std::array kTypes = {"CDATA"sv,  "ID"sv,       "IDREF"sv,   "IDREFS"sv,
                                          "ENTITY"sv, "ENTITIES"sv, "NMTOKEN"sv, "NMTOKENS"sv};
    for (std::string_view known : kTypes) {
      if (type != known) continue;
      return type == "CDATA" ? Subset::Type::Cdata
             : type == "ID"  ? Subset::Type::Id
                             : Subset::Type::Tokens;
    }
    if (type == "NOTATION") {
      // NOTATION is the one type name followed by a list, and white space is needed before its
      // parenthesis.
      requireS("after NOTATION", production("58", "NotationType"));
      if (end() || byte() != '(') fail(p_, unexpected("'('"), production("58", "NotationType"));
      enumeration(true);
      return Subset::Type::Tokens;
    }
    p_ = start;
    fail(p_, "'" + std::string(type) + "' is no attribute type", rule);
  }

  // Reads a list in parentheses with at least one entry. Notation types need proper names, while
  // plain enumerations take name tokens, which may begin with a digit.
  void enumeration(bool names) {
    const std::string rule =
        names ? production("58", "NotationType") : production("59", "Enumeration");
    ++p_;
    for (;;) {
      skipS();
      if (names) {
        name("a notation name", rule);
      } else {
        nmtoken(rule);
      }
      skipS();
      if (!end() && byte() == ')') {
        ++p_;
        return;
      }
      expect('|', "'|' or ')'", rule);
    }
  }

  void entityDeclaration() {
    const std::string rule = production("70", "EntityDecl");
    p_ += 8;
    requireS("after '<!ENTITY'", rule);
    auto entity = std::make_unique<Entity>();
    // The '%' must have white space on both sides: what stands before it was required above, what
    // follows is required here.
    if (!end() && byte() == '%') {
      ++p_;
      requireS("after '%'", production("72", "PEDecl"));
      entity->parameter = true;
    }
    entity->name = name("an entity name", rule);
    requireS("after the entity name", rule);
    if (!end() && (byte() == '"' || byte() == '\'')) {
      entity->text = entityValue();
    } else if (at("SYSTEM") || at("PUBLIC")) {
      externalId(false);
      entity->external = true;
      const bool space = skipS();
      if (at("NDATA")) {
        if (entity->parameter) {
          fail(p_, "a parameter entity cannot be unparsed (NDATA)", production("74", "PEDef"));
        }
        if (!space) fail(p_, unexpected("white space"), production("76", "NDataDecl"));
        p_ += 5;
        requireS("after NDATA", production("76", "NDataDecl"));
        // The notation's name is checked for form only, so it may be one that has not been
        // declared.
        name("a notation name", production("76", "NDataDecl"));
        entity->unparsed = true;
      }
    } else {
      fail(p_, unexpected("a value in quotes, SYSTEM or PUBLIC"), production("73", "EntityDef"));
    }
    skipS();
    expect('>', "'>' to end the entity declaration", rule);
    // Placed after the parsing, so that an ignored declaration is still checked for its form.
    if (declarationsIgnored_) return;
    // The first declaration of a name binds it.
    auto &entities = entity->parameter ? parameters_ : general_;
    // A copy for the key, so that nothing has to read the name from the entity while its ownership
    // passes to the map.
    const std::string key = entity->name;
    // emplace() does nothing when the key exists, and the later declaration is then thrown away.
    // General and parameter entities have separate maps, so one name may be used in both.
    entities.emplace(key, std::move(entity));
  }

  // A literal entity value at p_; its replacement text: character references
  // replaced, entity references kept as they stand.
  std::string entityValue() {
    // Example: the literal a&#38;lt;&x; is stored as a&lt;&x; because the character reference is
    // replaced once, and what it yields is read as a reference only when the entity is used.
    const std::string rule = production("9", "EntityValue");
    const char quote = t_[p_++];
    const std::size_t start = p_;
    std::string text;
    for (;;) {
      const std::size_t from = p_;
      skipChars([&](unsigned char b) { return b == quote || b == '%' || b == '&' || b == '\r'; });
      text.append(t_.substr(from, p_ - from));
      if (!end() && byte() == '\r') {
        // A line end in the literal is one line feed, as anywhere in the document.
        ++p_;
        // Takes the line feed of a CR LF pair along, so the pair gives one line feed and not two.
        // A carriage return written as &#13; does not come this way and stays.
        if (!end() && byte() == '\n') ++p_;
        text.push_back('\n');
        continue;
      }
      if (end()) fail(start - 1, "the entity value is not closed", rule);
      const char b = t_[p_];
      if (b == quote) {
        ++p_;
        return text;
      }
      if (b == '%') {
        unexpected("text");  // names a parameter-entity reference, which may not stand here
        fail(p_, "'%' in an entity value begins no parameter-entity reference", rule);
      }
      const std::size_t reference = p_;
      if (at("&#")) {
        xml::encodeUtf8(characterReference(), text);
      } else {
        // Checks the form of the reference and nothing more. The entity it names may be declared
        // later, as it is looked up when this text is read.
        entityReference();
        text.append(t_.substr(reference, p_ - reference));
      }
    }
  }

  // Checks the syntax and records nothing: notation names used elsewhere are not looked up.
  void notationDeclaration() {
    const std::string rule = production("82", "NotationDecl");
    p_ += 10;
    requireS("after '<!NOTATION'", rule);
    name("a notation name", rule);
    requireS("after the notation name", rule);
    if (!at("SYSTEM") && !at("PUBLIC")) fail(p_, unexpected("SYSTEM or PUBLIC"), rule);
    externalId(true);
    skipS();
    expect('>', "'>' to end the notation declaration", rule);
  }

  // SYSTEM "literal" or PUBLIC "pubid" "literal"; a notation may give the
  // public identifier alone.
  void externalId(bool notation) {
    const std::string rule = production("75", "ExternalID");
    const bool isPublic = at("PUBLIC");
    // SYSTEM and PUBLIC both have six letters. The callers have made sure that one of them stands
    // here.
    p_ += 6;
    requireS(isPublic ? "after PUBLIC" : "after SYSTEM", rule);
    if (isPublic) {
      literal(true);
      const bool space = skipS();
      // The white space before the '>' is already consumed at this point, which does no harm
      // because the caller skips optional white space next.
      if (notation && (end() || (byte() != '"' && byte() != '\''))) return;
      if (!space) fail(p_, unexpected("white space"), rule);
    }
    literal(false);
  }

  void literal(bool pubid) {
    const std::string rule =
        pubid ? production("12", "PubidLiteral") : production("11", "SystemLiteral");
    if (end() || (byte() != '"' && byte() != '\''))
      fail(p_, unexpected("a literal in quotes"), rule);
    const char quote = t_[p_++];
    const std::size_t start = p_;
    for (;;) {
      if (end()) fail(start - 1, "the literal is not closed", rule);
      if (t_[p_] == quote) {
        ++p_;
        return;
      }
      const std::size_t at = p_;
      // '<', '&' and '%' have no special meaning in these literals, so each character is simply
      // taken and checked up to the matching quote.
      const char32_t c = take();
      if (pubid && !xml::isPubidChar(c)) {
        // Goes back to the character so that unexpected(), which describes what stands at p_,
        // names the right one.
        p_ = at;
        fail(p_, unexpected("a character of a public identifier"), rule);
      }
    }
  }

  std::string_view t_;  // the text being read: the document or an entity's replacement text
  std::size_t p_ = 0;
  const TextOptions &options_;
  Entity *entity_ = nullptr;  // whose replacement text t_ is
  std::vector<Frame> frames_;
  // Views into the document or into the texts of entities. The tables keep those texts alive as
  // long as the checker.
  std::vector<std::string_view> stack_;  // the names of the open elements
  // One entry per name in stack_, pushed and popped together with it.
  std::vector<unsigned char> holding_;   // what each holds (kText, kChild)
  Shape shape_;
  std::size_t subsetComments_ = 0;  // comments of the internal subset in the document's text
  std::vector<std::string_view> attributes_;
  std::unordered_set<std::string_view> seen_;
  // Two name spaces, general and parameter. Ownership through pointers lets the raw Entity
  // pointers in frames_ and entity_ stay valid while declarations are added.
  std::map<std::string, std::unique_ptr<Entity>, std::less<>> general_, parameters_;
  decltype(Subset::attributes) attributeTypes_;
  bool standalone_ = false, externalSubset_ = false, parameterReferenced_ = false;
  // Once set it stays set: after a parameter entity that was not read, no later declaration is
  // recorded.
  bool declarationsIgnored_ = false;
  std::size_t nextPassed_ = std::size_t{64} << 20;
};

}  // namespace

std::optional<Violation> checkText(std::string_view utf8, const TextOptions &options) {
  try {
    Checker(utf8, options).document();
    // A text that passes may still have been cut short, for instance after the end of its root
    // element, so the caller's cut is returned rather than success.
    return options.cut;
  } catch (Stop &stop) {
    return std::move(stop.violation);
  }
}

std::optional<Violation> readSubset(std::string_view utf8, Subset &subset) {
  // Default options, under which the DOCTYPE is read without a callback or a Shape to fill.
  const TextOptions options;
  try {
    // A fault in the DOCTYPE is thrown before anything is stored, so the caller's subset is then
    // unchanged. A fault in a single entity's text does not come this far, as piecesOf() turns it
    // into a missing result.
    Checker(utf8, options).subset(subset);
    return std::nullopt;
  } catch (Stop &stop) {
    return std::move(stop.violation);
  }
}

}  // namespace kx::tool::xmlcheck
