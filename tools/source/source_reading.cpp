#include "source/source_reading.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>

#include "host/failure.hpp"
#include "parse/document_input.hpp"
#include "parse/span_recorder.hpp"
#include "read/diagnosis.hpp"
#include "read/refusal.hpp"
#include "read/surveyor.hpp"
#include "xmlchars/xml_chars.hpp"

namespace kx::tool::source {

// The model the span recorder fills: nodes in document order, linked as it
// goes. Every answer is false only when memory ran out.
class SourceBuilder {
 public:
  static SourceDocument read(const Document &document, XML_NODE2 *root, bool withText,
                             bool findSwallowedOpeners, Surveyor *surveyor = nullptr);
  static ElementStarts readStarts(const Document &document);
  static SourceDocument readStartTags(const Document &document, const ElementStarts &starts,
                                      XML_NODE2 *root, std::span<XML_NODE2 *const> records,
                                      std::span<const std::uint32_t> ranks);
  static void tie(SourceDocument &source, XML_NODE2 *root);
  static void findSwallowed(SourceDocument &source, const Document &document,
                            const DocumentText &prepared, const CommentMap &map);

  SourceBuilder(SourceDocument &document, std::size_t added, bool withText)
      : doc_(document), added_(added), withText_(withText) {
    doc_.nodes_.push_back(SourceNode{});
    doc_.nodes_[0].span = {0, doc_.text_.inputSize()};
    open_.push_back(0);
  }

  bool declaration(std::size_t end) {
    return guard([&] {
      const std::size_t first = in(0);
      doc_.declaration_ = {first, end > added_ ? in(end) : first};
    });
  }
  bool doctype(std::size_t from, std::size_t) {
    doc_.doctype_ = in(from);
    return true;
  }

  // The element just told was read alone, by its start tag: its content
  // and end are not known, and nothing more goes into it.
  void readAlone() {
    const NodeId id = element_;
    SourceNode &node = doc_.nodes_[id];
    if (!node.selfClosing) {
      open_.pop_back();
      node.span.end = node.startTagEnd;
      node.inner = {node.startTagEnd, node.startTagEnd};
    }
  }

  bool element(std::size_t lt, std::size_t nameEnd, std::size_t end, bool selfClosing,
               bool attributesRead) {
    return guard([&] {
      SourceNode node;
      node.kind = NodeKind::Element;
      node.span = {in(lt), in(end)};
      node.name = {in(lt + 1), in(nameEnd)};
      node.startTagEnd = in(end);
      node.selfClosing = selfClosing;
      node.tagRead = attributesRead;
      if (selfClosing) node.inner = {in(end - 2), in(end - 2)};
      const NodeId id = append(node);
      if (!attributesRead) irregular(node.span.begin);
      doc_.elements_.push_back(id);
      if (doc_.root_ == kNoNode) {
        doc_.root_ = id;
        doc_.prolog_ = {doc_.declaration_.end, node.span.begin};
      }
      if (selfClosing) {
        element_ = id;
        if (open_.size() == 1) rootEnded(node.span.end);
      } else {
        open_.push_back(id);
        element_ = id;
      }
    });
  }

  bool attribute(std::size_t name, std::size_t nameEnd, std::size_t value, std::size_t valueEnd) {
    return guard([&] {
      SourceNode node;
      const std::string_view text = doc_.text_.text();
      const std::string_view spelled = text.substr(name - added_, nameEnd - name);
      node.kind = spelled == "xmlns" || spelled.starts_with("xmlns:") ? NodeKind::Namespace
                                                                      : NodeKind::Attribute;
      node.quote = text[value - added_ - 1];
      node.parent = element_;
      node.name = {in(name), in(nameEnd)};
      node.inner = {in(value), in(valueEnd)};
      node.span = {node.name.begin, in(valueEnd + 1)};
      push(node);
      ++doc_.nodes_[element_].attributes;
    });
  }

  bool endElement(std::size_t lt, std::size_t end) {
    return guard([&] {
      SourceNode &node = doc_.nodes_[open_.back()];
      node.span.end = in(end);
      node.inner = {node.startTagEnd, in(lt)};
      open_.pop_back();
      if (open_.size() == 1) rootEnded(node.span.end);
    });
  }

  // Its children become its following siblings, as in the tree.
  bool givenUp() {
    return guard([&] {
      const NodeId id = open_.back();
      open_.pop_back();
      SourceNode &node = doc_.nodes_[id];
      irregular(node.span.begin);
      node.span.end = node.startTagEnd;
      node.inner = {node.startTagEnd, node.startTagEnd};
      if (node.firstChild == kNoNode) return;
      const NodeId parent = node.parent;
      for (NodeId c = node.firstChild; c != kNoNode; c = doc_.nodes_[c].next)
        doc_.nodes_[c].parent = parent;
      doc_.nodes_[node.firstChild].prev = id;
      node.next = node.firstChild;
      doc_.nodes_[parent].lastChild = node.lastChild;
      node.firstChild = node.lastChild = kNoNode;
    });
  }

  bool text(std::size_t from, std::size_t to, bool cdata) {
    return guard([&] {
      SourceNode node;
      node.kind = NodeKind::Text;
      node.cdata = cdata;
      node.inner = {in(from), in(to)};
      node.span = cdata ? StoredSpan{in(from - 9), in(to + 3)} : node.inner;
      std::uint8_t &parts = doc_.nodes_[open_.back()].content;
      if (cdata) {
        parts |= (parts & kHasCdata) ? kHasSeveralCdata : kHasCdata;
      } else {
        const std::string_view text = doc_.text_.text().substr(from - added_, to - from);
        parts |= text.find_first_not_of(" \t\r\n") == text.npos ? kHasBlanks : kHasText;
        if (!withText_) return;
      }
      append(node);
    });
  }

  bool comment(std::size_t from, std::size_t to) {
    return guard([&] {
      SourceNode node;
      node.kind = NodeKind::Comment;
      node.span = {in(from), in(to)};
      node.inner = {in(from + 4), in(std::max(from + 4, to - 3))};
      doc_.nodes_[open_.back()].content |= kHasComment;
      append(node);
    });
  }

  void swallowed(std::size_t at) { doc_.swallowedAt_ = std::min(doc_.swallowedAt_, in(at)); }

  bool instruction(std::size_t from, std::size_t to) {
    return guard([&] {
      SourceNode node;
      node.kind = NodeKind::Instruction;
      node.span = {in(from), in(to)};
      const std::string_view text = doc_.text_.text().substr(from - added_, to - from);
      std::size_t target = 2;
      while (target < text.size() - 2 && !xml::isSpace(text[target]) && text[target] != '?')
        ++target;
      std::size_t data = target;
      while (data < text.size() - 2 && xml::isSpace(text[data])) ++data;
      node.name = {in(from + 2), in(from + target)};
      node.inner = {in(from + data), in(to - 2)};
      doc_.nodes_[open_.back()].content |= kHasInstruction;
      append(node);
    });
  }

  // The place of a start tag that the records do not mirror.
  void irregular(std::size_t at) { doc_.irregularAt_ = std::min(doc_.irregularAt_, at); }

  void finish() {
    if (doc_.epilog_.end == 0) doc_.epilog_ = {doc_.text_.inputSize(), doc_.text_.inputSize()};
    doc_.readSubset();
  }

 private:
  template <class Step>
  static bool guard(Step step) noexcept {
    try {
      step();
      return true;
    } catch (const std::bad_alloc &) {
      return false;
    }
  }

  // An offset in the text handed to the library, in the file's bytes.
  std::size_t in(std::size_t offset) const {
    return doc_.text_.toInput(offset < added_ ? 0 : offset - added_);
  }

  void rootEnded(std::size_t end) { doc_.epilog_ = {end, doc_.text_.inputSize()}; }

  NodeId append(SourceNode node) {
    const auto id = static_cast<NodeId>(doc_.nodes_.size());
    const NodeId parent = open_.back();
    node.parent = parent;
    SourceNode &p = doc_.nodes_[parent];
    node.prev = p.lastChild;
    if (p.lastChild != kNoNode) {
      doc_.nodes_[p.lastChild].next = id;
    } else {
      p.firstChild = id;
    }
    p.lastChild = id;
    push(node);
    return id;
  }

  // The nodes' room is reserved whole and filled from its start: the
  // pages of the next stretch are asked for together, in one call, rather
  // than met one fault at a time.
  void push(const SourceNode &node) {
    std::vector<SourceNode> &nodes = doc_.nodes_;
    constexpr std::size_t kStretch = 1 << 15;
    if (nodes.size() % kStretch == 0 && nodes.capacity() > nodes.size()) {
      const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
      const auto from = reinterpret_cast<std::uintptr_t>(nodes.data() + nodes.size());
      const auto to = reinterpret_cast<std::uintptr_t>(
          nodes.data() + std::min(nodes.capacity(), nodes.size() + kStretch));
      const std::uintptr_t first = from & ~(page - 1);
      // Only a hint: where the system cannot, the faults come as before.
      ::madvise(reinterpret_cast<void *>(first), to - first, MADV_POPULATE_WRITE);
    }
    nodes.push_back(node);
  }

  SourceDocument &doc_;
  std::size_t added_;
  bool withText_;
  std::vector<NodeId> open_;
  NodeId element_ = kNoNode;  // the element whose attributes come next
};

// The survey's model and another told of the same events, so that one
// reading of the text makes both.
template <class Model>
struct Surveying {
  Surveyor &survey;
  Model &source;

  bool declaration(std::size_t end) { return survey.declaration(end) && source.declaration(end); }
  bool doctype(std::size_t from, std::size_t to) {
    return survey.doctype(from, to) && source.doctype(from, to);
  }
  bool element(std::size_t lt, std::size_t nameEnd, std::size_t end, bool selfClosing,
               bool attributesRead) {
    return survey.element(lt, nameEnd, end, selfClosing, attributesRead) &&
           source.element(lt, nameEnd, end, selfClosing, attributesRead);
  }
  bool attribute(std::size_t name, std::size_t nameEnd, std::size_t value, std::size_t valueEnd) {
    return survey.attribute(name, nameEnd, value, valueEnd) &&
           source.attribute(name, nameEnd, value, valueEnd);
  }
  bool endElement(std::size_t lt, std::size_t end) {
    return survey.endElement(lt, end) && source.endElement(lt, end);
  }
  bool givenUp() { return survey.givenUp() && source.givenUp(); }
  bool text(std::size_t from, std::size_t to, bool cdata) {
    return survey.text(from, to, cdata) && source.text(from, to, cdata);
  }
  bool comment(std::size_t from, std::size_t to) {
    return survey.comment(from, to) && source.comment(from, to);
  }
  void swallowed(std::size_t at) {
    survey.swallowed(at);
    source.swallowed(at);
  }
  bool instruction(std::size_t from, std::size_t to) {
    return survey.instruction(from, to) && source.instruction(from, to);
  }
  bool elementAfterRoot(std::size_t lt, std::size_t nameEnd) {
    return survey.elementAfterRoot(lt, nameEnd);
  }
};

// Where the elements begin, and whether the text is one whose start tags
// can be read again one by one at those places.
class StartsModel {
 public:
  explicit StartsModel(ElementStarts &starts) : starts_(starts) {}

  bool declaration(std::size_t) { return true; }
  bool doctype(std::size_t from, std::size_t) {
    starts_.doctype = from;
    return true;
  }
  bool element(std::size_t lt, std::size_t, std::size_t, bool, bool attributesRead) {
    if (!attributesRead) starts_.regular = false;
    try {
      starts_.lts.push_back(static_cast<std::uint32_t>(lt));
      return true;
    } catch (const std::bad_alloc &) {
      return false;
    }
  }
  bool attribute(std::size_t, std::size_t, std::size_t, std::size_t) { return true; }
  bool endElement(std::size_t, std::size_t) { return true; }
  bool givenUp() {
    starts_.regular = false;
    return true;
  }
  bool text(std::size_t, std::size_t, bool) { return true; }
  bool comment(std::size_t, std::size_t) { return true; }
  // A comment removed from inside markup: the model road says where.
  void swallowed(std::size_t) { starts_.regular = false; }
  bool instruction(std::size_t, std::size_t) { return true; }

 private:
  ElementStarts &starts_;
};

namespace {

// The characters of a records string as UTF-8, for comparing names.
std::string utf8Of(const XML_STRING &string) {
  if (string.Encoding != XML_ENC_WCHAR) return static_cast<const char *>(string.Data);
  std::string out;
  for (const wchar_t *w = static_cast<const wchar_t *>(string.Data); *w; ++w)
    xml::encodeUtf8(static_cast<char32_t>(*w), out);
  return out;
}

bool sameName(const XML_STRING *records, const SourceDocument &source, ByteSpan name) {
  if (!records || !records->Data) return false;
  const std::string_view text = source.text().text(name);
  if (records->Encoding != XML_ENC_WCHAR && !source.text().eightBit()) {
    const auto *data = static_cast<const char *>(records->Data);
    return std::strncmp(data, text.data(), text.size()) == 0 && data[text.size()] == '\0';
  }
  const std::string spelled = source.text().utf8(source.text().text(name));
  if (records->Encoding != XML_ENC_WCHAR)
    return spelled == static_cast<const char *>(records->Data);
  return spelled == utf8Of(*records);
}

// Walks the records in document order beside the model's elements.
class Tie {
 public:
  Tie(SourceDocument &source, std::vector<SourceNode> &nodes) : source_(source), nodes_(nodes) {}

  // The first element whose record does not match, or npos.
  std::size_t run(XML_NODE2 *root) {
    const auto &elements = source_.elements();
    std::size_t k = 0;
    for (XML_NODE2 *node = root; node;) {
      if (k == elements.size()) return nodes_[elements.back()].span.begin;
      SourceNode &element = nodes_[elements[k++]];
      if (!one(element, node)) return element.span.begin;
      if (node->Children) {
        node = node->Children;
        continue;
      }
      while (node && !node->Next) node = node == root ? nullptr : node->Parent;
      if (node == root) node = nullptr;
      if (node) node = node->Next;
    }
    return k == elements.size() ? std::string_view::npos : nodes_[elements[k]].span.begin;
  }

  // Whether the element and its attributes are the record's, as written;
  // then they are tied to it.
  bool one(SourceNode &element, XML_NODE2 *node) {
    if (!sameName(node->Name, source_, element.name) || !attributes(element, node)) return false;
    element.record.element = node;
    return true;
  }

 private:
  bool attributes(SourceNode &element, XML_NODE2 *node) {
    const auto id = static_cast<std::size_t>(&element - nodes_.data());
    XML_ATTRIBUTE2 *a = node->Attributes;
    for (std::size_t i = 1; i <= element.attributes; ++i, a = a->Next) {
      if (!a || !sameName(a->Name, source_, nodes_[id + i].name)) return false;
      nodes_[id + i].record.attribute = a;
    }
    return a == nullptr;
  }

  SourceDocument &source_;
  std::vector<SourceNode> &nodes_;
};

}  // namespace

namespace {

// Where a scan finds start and end tags, in the text's units.
struct TagPlaces : SameAnswers {
  const unsigned char *base;
  std::vector<std::size_t> places;
  Answer text(const unsigned char *, const unsigned char *) noexcept { return Answer::kContinue; }
  Answer startTag(const StartTag<unsigned char> &tag) noexcept { return add(tag.lt); }
  Answer endTag(const EndTag<unsigned char> &tag) noexcept { return add(tag.lt); }
  bool closesOpen(const EndTag<unsigned char> &) const noexcept { return false; }
  Answer add(const unsigned char *lt) noexcept {
    try {
      places.push_back(static_cast<std::size_t>(lt - base));
      return Answer::kContinue;
    } catch (const std::bad_alloc &) {
      return Answer::kFail;
    }
  }
};

// From the unit after the XML declaration on.
std::vector<std::size_t> tagPlaces(const unsigned char *b, std::size_t n, bool commentsAreText,
                                   std::size_t afterDeclaration) {
  Scanner<unsigned char> scanner(b, b + n, commentsAreText);
  TagPlaces places;
  places.base = b;
  StartTag<unsigned char> root;
  if (!scanner.firstElement(b + afterDeclaration, root)) return {};
  places.add(root.lt);
  if (scanner.content(root.end, places) == Answer::kFail) throw std::bad_alloc();
  return places.places;
}

}  // namespace

// The library removes comments before it reads any markup, so an opener
// inside a CDATA section, an instruction or a value swallows what follows
// up to the next "-->". Read with comments kept as text, such a document
// has its tags in other places: the first that differs is where.
void SourceBuilder::findSwallowed(SourceDocument &source, const Document &document,
                                  const DocumentText &prepared, const CommentMap &map) {
  if (map.comments().empty()) return;
  const auto *original = reinterpret_cast<const unsigned char *>(document.text());
  // Comments may stand before the declaration, so the text with them kept
  // is read from where the declaration ends in it.
  const unsigned char *declared =
      afterDeclaration(Span<unsigned char>{prepared.bytes, prepared.bytes + prepared.length});
  if (!declared) return;
  const auto from = static_cast<std::size_t>(declared - prepared.bytes);
  std::vector<std::size_t> removed = tagPlaces(prepared.bytes, prepared.length, false, from);
  for (std::size_t &at : removed) at = map.source(at);
  const std::vector<std::size_t> kept =
      tagPlaces(original, document.bytes().size(), true, map.source(from));
  const std::size_t added = document.addedSize();
  for (std::size_t i = 0; i < removed.size() || i < kept.size(); ++i) {
    const std::size_t a = i < removed.size() ? removed[i] : SIZE_MAX;
    const std::size_t b = i < kept.size() ? kept[i] : SIZE_MAX;
    if (a == b) continue;
    const std::size_t at = std::min(a, b);
    source.swallowedAt_ = std::min(source.swallowedAt_, source.text_.toInput(at - added));
    return;
  }
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// How many bytes of text are '<' and how many '=', eight at a time: the
// room a model needs is counted before it is read, and a byte at a time
// would cost a tenth of the reading.
struct Marks {
  std::size_t tags = 0, equals = 0;
};

// In the top byte: how many bytes of word are the byte repeated in pattern.
std::size_t matches(std::uint64_t word, std::uint64_t pattern) {
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full, kEach = 0x0101010101010101ull;
  const std::uint64_t x = word ^ pattern;  // a zero byte where it matched
  // The high bit of each zero byte, moved down to a one per byte and
  // summed into the top byte.
  const std::uint64_t zeros = ~(((x & kLow) + kLow) | x) & ~kLow;
  return static_cast<std::size_t>(((zeros >> 7) * kEach) >> 56);
}

Marks countMarks(std::string_view text) {
  constexpr std::uint64_t kEach = 0x0101010101010101ull;
  Marks marks;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    marks.tags += matches(word, kEach * '<');
    marks.equals += matches(word, kEach * '=');
  }
  for (; i < text.size(); ++i) {
    marks.tags += text[i] == '<';
    marks.equals += text[i] == '=';
  }
  return marks;
}

}  // namespace

namespace {

// What every reading of the text begins with: the map of its characters to
// the file's bytes, and the text as the library reads it, without its
// comments. A text the parser refuses is refused here in its words.
struct Preparation {
  DocumentText prepared;
  CommentMap map;
  Span<unsigned char> units() const { return {prepared.bytes, prepared.bytes + prepared.length}; }
};

void prepare(const Document &document, TextMap &textMap, Preparation &out, bool surveying) {
  const std::size_t added = document.addedSize();
  // A tag hands the bytes over as they are, a UTF-8 mark among them, which
  // the reader skips: its places are told behind the mark, as they are
  // for a file the auto reading took the mark from.
  FileEncoding encoding = document.encoding();
  std::string_view characters = document.bytes().substr(added);
  if (document.tag() == XML_ENC_UTF8 && document.converted().empty() && encoding.markSize == 0 &&
      characters.starts_with(kUtf8Mark)) {
    encoding.markSize = kUtf8Mark.size();
    characters.remove_prefix(kUtf8Mark.size());
  }
  textMap = TextMap(characters, document.converted(), encoding, document.name());
  const std::string_view bytes = document.bytes();
  if (bytes.size() >= UINT32_MAX) documentError(document.name() + ": too large to edit in place");
  // The recorder reads the same characters the library read, as 8-bit text
  // or UTF-8 (a wide reading is the same text widened).
  const XML_STRING text{
      document.encoding().decoding == Decoding::EightBit ? XML_ENC_CHAR8 : XML_ENC_UTF8,
      const_cast<char *>(document.text())};
  const Status status = prepareDocument(text, out.prepared, &out.map);
  if (status == Status::kNoMemory) throw std::bad_alloc();
  if (status != Status::kOk || !out.prepared.bytes || !out.map.mapped) {
    // A document the parser refuses (an open comment, no root) the survey
    // leaves to it, and it is refused in the parser's words.
    if (surveying) document.keepSurvey({});
    parseFailed(EFI_INVALID_PARAMETER, document);
  }
}

}  // namespace

SourceDocument SourceBuilder::read(const Document &document, XML_NODE2 *root, bool withText,
                                   bool findSwallowedOpeners, Surveyor *surveyor) {
  SourceDocument source;
  const std::size_t added = document.addedSize();
  Preparation preparation;
  prepare(document, source.text_, preparation, surveyor != nullptr);
  const DocumentText &prepared = preparation.prepared;
  const CommentMap &map = preparation.map;
  Status status;
  // Room for every node at once: a node begins at most at each '<' and each
  // '=', with a text between tags, and an element at each '<'. Pages
  // reserved and never used cost no memory; growing by copies would cost
  // their time and twice the room.
  const std::string_view preparedText(reinterpret_cast<const char *>(prepared.bytes),
                                      prepared.length);
  const Marks marks = countMarks(preparedText);
  source.nodes_.reserve(2 * marks.tags + marks.equals + 16);
  source.elements_.reserve(marks.tags + 1);
  SourceBuilder builder(source, added, withText);
  const Span<unsigned char> units = preparation.units();
  if (surveyor) {
    Surveying<SourceBuilder> both{*surveyor, builder};
    SpanRecorder<unsigned char, Surveying<SourceBuilder>> recorder(both, units, map);
    status = recorder.record();
    document.keepSurvey(surveyor->finish(status));
    refuseDamaged(document);
  } else {
    SpanRecorder<unsigned char, SourceBuilder> recorder(builder, units, map);
    status = recorder.record();
  }
  if (status == Status::kNoMemory) throw std::bad_alloc();
  if (status != Status::kOk) parseFailed(EFI_INVALID_PARAMETER, document);
  builder.finish();
  if (findSwallowedOpeners) findSwallowed(source, document, prepared, map);
  if (root) tie(source, root);
  return source;
}

ElementStarts SourceBuilder::readStarts(const Document &document) {
  ElementStarts starts;
  std::string_view text = document.bytes();
  if (std::optional<Survey> nul = refuseNul(text, document.addedSize(), document.surveysUtf8())) {
    document.keepSurvey(std::move(*nul));
    refuseDamaged(document);
  }
  TextMap map;
  Preparation preparation;
  prepare(document, map, preparation, true);
  const Span<unsigned char> units = preparation.units();
  starts.lts.reserve(countMarks({reinterpret_cast<const char *>(units.b), units.size()}).tags + 1);
  Surveyor surveyor(text, document.addedSize(), document.surveysUtf8());
  StartsModel model(starts);
  Surveying<StartsModel> both{surveyor, model};
  SpanRecorder<unsigned char, Surveying<StartsModel>> recorder(both, units, preparation.map);
  const Status status = recorder.record();
  document.keepSurvey(surveyor.finish(status));
  refuseDamaged(document);
  if (status == Status::kNoMemory) throw std::bad_alloc();
  if (status != Status::kOk) parseFailed(EFI_INVALID_PARAMETER, document);
  return starts;
}

SourceDocument SourceBuilder::readStartTags(const Document &document, const ElementStarts &starts,
                                            XML_NODE2 *root, std::span<XML_NODE2 *const> records,
                                            std::span<const std::uint32_t> ranks) {
  SourceDocument source;
  Preparation preparation;
  prepare(document, source.text_, preparation, false);
  const Span<unsigned char> units = preparation.units();
  source.nodes_.reserve(4 + 2 * ranks.size());
  SourceBuilder builder(source, document.addedSize(), false);
  if (starts.doctype != std::string_view::npos) builder.doctype(starts.doctype, starts.doctype);
  SpanRecorder<unsigned char, SourceBuilder> recorder(builder, units, preparation.map);
  Tie tie(source, source.nodes_);
  // The root first: where the prolog ends, which the declarations are read up to.
  for (std::size_t i = 0; i <= ranks.size(); ++i) {
    const std::uint32_t rank = i == 0 ? 0 : ranks[i - 1];
    if (i > 0 && rank == 0) continue;
    // The places are the file's; the start tag is read in the text without comments.
    const std::size_t at =
        rank < starts.lts.size() ? preparation.map.output(starts.lts[rank]) : units.size();
    const Status status =
        at < units.size() ? recorder.recordStartTag(units.b + at) : Status::kInvalid;
    if (status == Status::kNoMemory) throw std::bad_alloc();
    if (status != Status::kOk) {
      source.irregularAt_ = 0;
      break;
    }
    builder.readAlone();
    SourceNode &element = source.nodes_[source.elements_.back()];
    if (!tie.one(element, i == 0 ? root : records[i - 1])) {
      source.irregularAt_ = std::min<std::size_t>(source.irregularAt_, element.span.begin);
      break;
    }
  }
  builder.finish();
  return source;
}

void SourceBuilder::tie(SourceDocument &source, XML_NODE2 *root) {
  const std::size_t apart = Tie(source, source.nodes_).run(root);
  if (apart != std::string_view::npos) source.irregularAt_ = std::min(source.irregularAt_, apart);
}

void tieToRecords(SourceDocument &source, XML_NODE2 *root) { SourceBuilder::tie(source, root); }

SourceDocument readSource(const Document &document, XML_NODE2 *root, bool withText,
                          bool findSwallowed) {
  return SourceBuilder::read(document, root, withText, findSwallowed);
}

ElementStarts readStarts(const Document &document) { return SourceBuilder::readStarts(document); }

SourceDocument readStartTags(const Document &document, const ElementStarts &starts, XML_NODE2 *root,
                             std::span<XML_NODE2 *const> records,
                             std::span<const std::uint32_t> ranks) {
  return SourceBuilder::readStartTags(document, starts, root, records, ranks);
}

SourceDocument readSurveyed(const Document &document) {
  if (document.surveyed()) {
    refuseDamaged(document);
    return readSource(document, nullptr);
  }
  std::string_view text = document.bytes();
  if (std::optional<Survey> nul = refuseNul(text, document.addedSize(), document.surveysUtf8())) {
    document.keepSurvey(std::move(*nul));
    refuseDamaged(document);
  }
  Surveyor surveyor(text, document.addedSize(), document.surveysUtf8());
  return SourceBuilder::read(document, nullptr, true, false, &surveyor);
}

Position positionOf(const SourceDocument &source, std::size_t inputOffset) {
  const TextMap &map = source.text();
  return positionAt(map.text(), map.toText(inputOffset), !map.eightBit());
}

}  // namespace kx::tool::source
