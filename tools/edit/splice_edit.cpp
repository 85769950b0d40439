#include "edit/splice_edit.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "edit/beside.hpp"
#include "edit/layout.hpp"
#include "edit/read_back.hpp"
#include "edit/tree_proof.hpp"
#include "host/failure.hpp"
#include "nodes/builders.hpp"
#include "nodes/edits.hpp"
#include "nodes/nodes.hpp"
#include "nodes/values.hpp"
#include "parse/comment_removal.hpp"
#include "parse/content_text.hpp"
#include "read/refusal.hpp"
#include "select/child_path.hpp"
#include "select/edit_targets.hpp"
#include "select/record_navigator.hpp"
#include "source/source_reading.hpp"
#include "xmlchars/xml_chars.hpp"

namespace kx::tool {

const char *actionName(ActionKind kind) {
  switch (kind) {
    case ActionKind::Set:
      return "set";
    case ActionKind::Add:
      return "add";
    case ActionKind::Delete:
      return "delete";
    case ActionKind::Comment:
      return "comment";
    case ActionKind::Rename:
      return "rename";
  }
  return "?";
}

std::string asMarkup(std::string_view text, char quote) {
  std::string out;
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (quote && c == quote) {
      out += quote == '"' ? "&quot;" : "&apos;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

using source::kNoNode;
using source::NodeId;
using source::NodeKind;
using source::SourceDocument;
using source::SourceNode;

std::string described(const EditAction &action) {
  std::string text = std::string(actionName(action.kind)) + " " + action.path;
  if (action.kind != ActionKind::Delete && action.kind != ActionKind::Comment)
    text += " " + action.value;
  return text;
}

// The text as the library trims an element's text when it reads it.
std::string trimmed(const std::string &text) {
  const auto *b = reinterpret_cast<const unsigned char *>(text.data());
  const Span<unsigned char> span = trimSpan(Span<unsigned char>{b, b + text.size()});
  return std::string(reinterpret_cast<const char *>(span.b), span.size());
}

// Whether the text at '&' begins a reference: "&name;", "&#digits;" or "&#xhex;".
bool beginsReference(std::string_view text) {
  const std::size_t end = text.find(';');
  if (end == text.npos || end < 2) return false;
  const std::string_view inside = text.substr(1, end - 1);
  if (inside[0] != '#') return xml::isName(inside);
  const bool hex = inside.size() > 1 && inside[1] == 'x';
  const std::string_view digits = inside.substr(hex ? 2 : 1);
  return !digits.empty() &&
         digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == digits.npos;
}

// A value as the library read it: its comments removed, with the library's
// own removal, as they are from the whole text before any tag is read. So
// a value this edit did not change is left as written, comments and all.
std::string asRead(std::string text) {
  std::size_t length = 0;
  auto *units = reinterpret_cast<unsigned char *>(text.data());
  if (removeCommentsFrom(units, text.size(), units, &length) != Status::kOk) return text;
  text.resize(length);
  return text;
}

// Element text as written: as it stands, or as one CDATA section when it
// holds what character data cannot ("<", an "&" that begins no reference,
// "]]>"), each "]]>" inside split across two sections.
std::string contentMarkup(const std::string &value) {
  bool plain = value.find('<') == value.npos && value.find("]]>") == value.npos;
  for (std::size_t at = value.find('&'); plain && at != value.npos; at = value.find('&', at + 1))
    plain = beginsReference(std::string_view(value).substr(at));
  if (plain) return value;
  std::string out = "<![CDATA[";
  for (std::size_t at = 0;;) {
    const std::size_t split = value.find("]]>", at);
    if (split == value.npos) {
      out.append(value, at);
      break;
    }
    out.append(value, at, split - at);
    out += "]]]]><![CDATA[>";
    at = split + 3;
  }
  return out + "]]>";
}

// An attribute value between quotes: the quote given, unless the value holds it.
std::string quotedValue(const std::string &value, char quote) {
  if (value.find(quote) != value.npos) quote = quote == '"' ? '\'' : '"';
  return quote + value + quote;
}

// Inside a comment no two dashes stand together.
std::string spacedDashes(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '-' && !out.empty() && out.back() == '-') out.push_back(' ');
    out.push_back(c);
  }
  return out;
}

// A session that read only where elements begin finds it needs the whole
// model after all: the edit is made again by a session that reads it.
struct NeedsModel {};

struct Splice {
  std::size_t begin, end;  // in the file's bytes
  std::string text;        // UTF-8
  std::size_t order;
};

class SpliceSession {
 public:
  // rewrite: the tree is written whole afterwards, so nothing of it is tied to the text.
  // lean: only where each element begins is read beside the tree, and
  // the start tags of the elements the actions change once they are known
  // (for actions that set attributes only, in a UTF-8 text read as it
  // stands); NeedsModel is thrown where that does not do.
  SpliceSession(const Document &document, const Host &host, const Version2Client &client,
                const SpliceOptions &options, bool rewrite = false, bool lean = false)
      : rewrite_(rewrite),
        lean_(lean),
        document_(document),
        client_(client),
        options_(options),
        tree_(client.adopt(nullptr)),
        root_(nullptr),
        source_(lean ? readLean(document, client, tree_, starts_)
                     : readBoth(document, client, tree_, rewrite, navigator_, source_)),
        builders_(host),
        editor_(builders_, client.tag(), root_, true),
        layout_(source_),
        map_(source_.text()) {
    root_ = tree_.get();
    if (!rewrite && source_.irregularAt() != std::string_view::npos) {
      const Position at = source::positionOf(source_, source_.irregularAt());
      documentError(document.name() + ":" + std::to_string(at.line) + ":" +
                    std::to_string(at.column) +
                    ": the library reads this element otherwise than it is written, so it cannot "
                    "be edited in place; --rewrite writes the whole tree instead");
    }
  }

  void run(const EditAction &action) {
    act(action);
    // A set changes values in place, which the navigator reads anew; any
    // other action changes the tree's shape, which is numbered again.
    if (action.kind != ActionKind::Set) navigator_.reset();
  }

  // Room beyond the new bytes for what reading them back adds (a
  // declaration in front, zero units behind), so that no copy is made.
  static constexpr std::size_t kRoom = 64;

  // The new bytes of the file.
  std::string render() {
    if (lean_) {
      readTouched();
    } else if (reshaped_) {
      walk();
    } else {
      // Only the elements changed in place have splices, in document order.
      // Found by their places, or by the index a text set made; when
      // neither finds one, the walk finds them all.
      std::vector<std::pair<NodeId, XML_NODE2 *>> changes;
      for (const XML_NODE2 *node : touched_) {
        const NodeId id = index_.empty() ? modelByPlace(node) : modelOf(node);
        if (id == kNoNode) break;
        changes.emplace_back(id, const_cast<XML_NODE2 *>(node));
      }
      if (changes.size() == touched_.size()) {
        std::sort(changes.begin(), changes.end());
        for (const auto &[id, node] : changes) changed(id, node);
      } else {
        walk();
      }
    }
    std::stable_sort(splices_.begin(), splices_.end(), [](const Splice &a, const Splice &b) {
      if (a.begin != b.begin) return a.begin < b.begin;
      return (a.end == a.begin) > (b.end == b.begin);  // an insertion before a replacement
    });
    std::size_t size = map_.mark().size() + map_.inputSize() + kRoom;
    for (const Splice &splice : splices_) size += splice.text.size();
    std::string out;
    out.reserve(size);
    out += map_.mark();
    std::size_t at = map_.mark().size();
    for (const Splice &splice : splices_) {
      if (splice.begin < at) documentError(document_.name() + ": two edits change the same bytes");
      out += map_.input({at, splice.begin});
      out += map_.encode(splice.text);
      at = splice.end;
    }
    out += map_.input({at, map_.inputSize()});
    return out;
  }

  XML_NODE2 *expected() const { return root_; }
  // The model, which the edit is done with once the new bytes are made,
  // and the navigator, once the actions are made.
  SourceDocument takeText() { return std::exchange(source_, SourceDocument()); }
  std::optional<RecordNavigator> takeNavigator() { return std::exchange(navigator_, std::nullopt); }

  // The tree and what was taken out of it are left to the end of the
  // process, which takes the memory back at once.
  void abandon() {
    (void)tree_.release();
    editor_.abandon();
  }
  XML_NODE2 *tree() const { return root_; }

 private:
  void act(const EditAction &action) {
    switch (action.kind) {
      case ActionKind::Set:
        return set(action);
      case ActionKind::Add:
        return add(action);
      case ActionKind::Delete:
        return remove(action);
      case ActionKind::Comment:
        return comment(action);
      case ActionKind::Rename: {
        const auto elements = targets(action.path, action.kind).elements;
        for (const XML_NODE2 *element : elements)
          checkName(action.value, NameKind::Element, element->Parent, document_.repertoire());
        editor_.rename(elements, action.value);
        touched_.insert(elements.begin(), elements.end());
        return;
      }
    }
  }

  // The tree parsed while readers of the same text run beside it: when the
  // parse fails they are waited for first, so that what the tool's own
  // reading refuses is told before the parser's failure.
  template <class Wait>
  static void parseBeside(const Document &document, const Version2Client &client,
                          Version2Client::Tree &tree, Wait readersDone) {
    try {
      tree = client.parse(document);
    } catch (...) {
      readersDone();
      throw;
    }
  }

  // The records' tree, the model and the damage survey read from the same
  // text at once, each on a thread of its own; the first actions' navigator
  // is numbered as soon as the tree stands (decoding with the model, once
  // it is the session's: decoder), while the model is still read and then
  // tied to the records.
  static SourceDocument readBoth(const Document &document, const Version2Client &client,
                                 Version2Client::Tree &tree, bool rewrite,
                                 std::optional<RecordNavigator> &navigator,
                                 const SourceDocument &decoder) {
    SourceDocument source;
    // What the tool's own reading refuses goes first.
    Beside surveyor([&] { (void)document.survey(); });
    Beside reader([&] { source = source::readSource(document, nullptr, false); });
    const auto readersDone = [&] {
      surveyor.wait();
      reader.wait();
      refuseDamaged(document);
    };
    parseBeside(document, client, tree, readersDone);
    Beside numbering([&] { navigator.emplace(tree.get(), decoder); });
    readersDone();
    surveyor.join();
    reader.join();
    if (!rewrite) source::tieToRecords(source, tree.get());
    numbering.join();
    return source;
  }

  // The records' tree, and beside it (with the survey) where each element
  // begins; the model holds no element yet, only the text's map and the
  // declarations that decode values.
  static SourceDocument readLean(const Document &document, const Version2Client &client,
                                 Version2Client::Tree &tree,
                                 std::optional<source::ElementStarts> &starts) {
    Beside starter([&] { starts = source::readStarts(document); });
    const auto starterDone = [&] {
      starter.wait();
      refuseDamaged(document);
    };
    parseBeside(document, client, tree, starterDone);
    starterDone();
    starter.join();
    if (!starts->regular) throw NeedsModel{};
    return source::readStartTags(document, *starts, tree.get(), {}, {});
  }

  // The start tags of the elements the actions changed, read again by
  // their places, and the splices they need.
  void readTouched() {
    // Few elements are touched: a sorted list finds them faster than the set.
    std::vector<const XML_NODE2 *> wanted(touched_.begin(), touched_.end());
    std::sort(wanted.begin(), wanted.end());
    std::vector<std::uint32_t> ranks;
    std::vector<XML_NODE2 *> records;
    std::uint32_t rank = 0;
    for (XML_NODE2 *node = root_; node && records.size() < wanted.size(); ++rank) {
      if (std::binary_search(wanted.begin(), wanted.end(), node)) {
        ranks.push_back(rank);
        records.push_back(node);
      }
      if (node->Children) {
        node = node->Children;
        continue;
      }
      while (node != root_ && !node->Next) node = node->Parent;
      node = node == root_ ? nullptr : node->Next;
    }
    if (records.size() != touched_.size()) throw NeedsModel{};
    source_ = source::readStartTags(document_, *starts_, root_, records, ranks);
    starts_.reset();
    if (source_.irregularAt() != std::string_view::npos) throw NeedsModel{};
    for (const NodeId id : source_.elements()) {
      XML_NODE2 *node = source_[id].record.element;
      if (touched_.count(node)) changed(id, node);
    }
  }

  // What the expression selects in the tree as the actions so far left it.
  EditTargets targets(const std::string &expression, ActionKind kind) {
    if (lean_) {
      if (auto found = walkedTargets(expression, kind)) return std::move(*found);
    }
    if (!navigator_) navigator_.emplace(root_, source_);
    return editTargets(expression, kind, *navigator_, options_.bindings, document_.name());
  }

  // set PATH/@NAME where PATH only steps down by name: the elements found
  // by walking down to them, with no navigator of the whole tree; none
  // where the walk cannot tell what the navigator would select.
  std::optional<EditTargets> walkedTargets(const std::string &text, ActionKind kind) const {
    if (kind != ActionKind::Set) return std::nullopt;
    // The root's declarations bind prefixes of the expression: with any,
    // the navigator reads it.
    for (const XML_ATTRIBUTE2 *a = root_->Attributes; a; a = a->Next) {
      const std::string name = utf8Of(a->Name);
      if (name == "xmlns" || name.starts_with("xmlns:")) return std::nullopt;
    }
    const xpath::Expression expression = readExpression(text, options_.bindings, {});
    auto split = expression.splitAttribute();
    if (!split || split->second.find(':') != std::string::npos) return std::nullopt;
    const auto steps = split->first.childSteps();
    if (!steps) return std::nullopt;
    auto elements = childPathElements(root_, *steps);
    if (!elements || elements->empty()) return std::nullopt;
    EditTargets found;
    found.elements = std::move(*elements);
    found.attributeName = std::move(split->second);
    return found;
  }

  // The model's element of a record, or kNoNode for one this edit added.
  NodeId modelOf(const XML_NODE2 *node) {
    if (added_.count(node)) return kNoNode;
    if (const NodeId id = modelByPlace(node); id != kNoNode) return id;
    if (index_.empty()) {
      for (const NodeId id : source_.elements()) index_.emplace(source_[id].record.element, id);
    }
    const auto it = index_.find(node);
    return it == index_.end() ? kNoNode : it->second;
  }

  // The model's element at the record's place, when that element is the
  // record's: so a few records are found without indexing every element.
  // The place is its rank among the elements, as the navigator numbered
  // them, while no element was added or taken out; otherwise its position
  // among its siblings at each level. kNoNode when the tree's shape there
  // has changed, or once the searches by position together have stepped
  // over as many nodes as the document has elements (the index then costs
  // no more than they did).
  NodeId modelByPlace(const XML_NODE2 *node) {
    const auto ranked = ranks_.find(node);
    if (!reshaped_ && ranked != ranks_.end() && ranked->second < source_.elements().size()) {
      const NodeId id = source_.elements()[ranked->second];
      if (source_[id].record.element == node) return id;
    }
    if (placeSteps_ == kUnset) placeSteps_ = source_.elements().size();
    const auto step = [this] {
      if (placeSteps_ == 0) return false;
      --placeSteps_;
      return true;
    };
    std::vector<std::size_t> places;
    for (const XML_NODE2 *n = node; n != root_; n = n->Parent) {
      if (!n->Parent || !step()) return kNoNode;
      std::size_t place = 0;
      for (const XML_NODE2 *p = n->Prev; p; p = p->Prev, ++place)
        if (!step()) return kNoNode;
      places.push_back(place);
    }
    NodeId id = source_.root();
    for (auto place = places.rbegin(); place != places.rend() && id != kNoNode; ++place) {
      NodeId c = source_[id].firstChild;
      for (std::size_t seen = 0; c != kNoNode; c = source_[c].next) {
        if (source_[c].kind == NodeKind::Element && seen++ == *place) break;
        if (!step()) return kNoNode;
      }
      id = c;
    }
    return id != kNoNode && source_[id].record.element == node ? id : kNoNode;
  }

  std::string where(std::size_t inputOffset) const {
    const Position at = source::positionOf(source_, inputOffset);
    return document_.name() + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
  }

  void set(const EditAction &action) {
    const EditTargets found = targets(action.path, ActionKind::Set);
    if (navigator_) {
      for (const std::uint32_t owner : found.owners)
        ranks_.emplace(navigator_->element(owner), navigator_->elementRank(owner));
    }
    const Repertoire &room = document_.repertoire();
    const std::string attributeValue =
        options_.plainText ? asMarkup(action.value, '"') : action.value;
    if (found.attributeName) {
      checkValue(action.value, ValueKind::Attribute, options_.plainText, room);
      for (const XML_NODE2 *element : found.elements)
        checkName(*found.attributeName, NameKind::Attribute, element, room);
      for (XML_NODE2 *element : found.elements)
        editor_.setAttribute(*element, *found.attributeName, attributeValue);
      touched_.insert(found.elements.begin(), found.elements.end());
      if (navigator_) navigator_->refresh(found.owners);
      return;
    }
    if (!found.attributes.empty())
      checkValue(action.value, ValueKind::Attribute, options_.plainText, room);
    // An element selected, or its text: the element's text is set.
    std::vector<XML_NODE2 *> elements = found.elements;
    elements.insert(elements.end(), found.texts.begin(), found.texts.end());
    std::sort(elements.begin(), elements.end());
    elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
    // An element's text is set where the model says what surrounds it.
    if (lean_ && !elements.empty()) throw NeedsModel{};
    const std::string value = options_.plainText ? asMarkup(action.value) : action.value;
    for (XML_NODE2 *element : elements) {
      if (element->Children) {
        documentError("element '" + Version2Nodes::name(*element) +
                      "' has child elements: set cannot change its text");
      }
      const NodeId id = modelOf(element);
      if (id == kNoNode) continue;
      const std::uint8_t parts = source_[id].content;
      const char *why = (parts & source::kHasComment)        ? "comments"
                        : (parts & source::kHasInstruction)  ? "processing instructions"
                        : (parts & source::kHasSeveralCdata) ? "several CDATA sections"
                        : (parts & source::kHasCdata) && (parts & source::kHasText)
                            ? "a CDATA section beside other text"
                            : nullptr;
      if (why)
        documentError(where(source_[id].span.begin) + ": the text of element '" +
                      Version2Nodes::name(*element) + "' mixes " + why + "; set would lose them");
    }
    for (const auto &[element, attribute] : found.attributes) {
      editor_.setAttribute(*element, utf8Of(attribute->Name), attributeValue);
      touched_.insert(element);
    }
    for (XML_NODE2 *element : elements) {
      const NodeId id = modelOf(element);
      const auto [lead, trail] = id == kNoNode ? Blanks{} : blanksAround(id);
      editor_.setContent(*element, trimmed(lead + value + trail));
      texts_[element] = value;
      touched_.insert(element);
    }
    if (navigator_) navigator_->refresh(found.owners);
  }

  struct Blanks {
    std::string lead, trail;
  };

  // The span a text set replaces in an element's content (text offsets):
  // a CDATA section whole, else from the first to the last character that
  // is not white space; the whole content when it is all white space.
  source::ByteSpan replacedText(NodeId id) const {
    const SourceNode &element = source_[id];
    for (NodeId c = element.firstChild; c != kNoNode; c = source_[c].next) {
      if (source_[c].cdata) return map_.toText(source_[c].span);
    }
    const source::ByteSpan content = map_.toText(element.inner);
    const std::string_view text = map_.text().substr(content.begin, content.size());
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == text.npos) return content;
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return {content.begin + first, content.begin + last + 1};
  }

  Blanks blanksAround(NodeId id) const {
    const SourceNode &element = source_[id];
    if (element.selfClosing) return {};
    const source::ByteSpan content = map_.toText(element.inner);
    const source::ByteSpan replaced = replacedText(id);
    const std::string_view text = map_.text();
    return {std::string(text.substr(content.begin, replaced.begin - content.begin)),
            std::string(text.substr(replaced.end, content.end - replaced.end))};
  }

  void add(const EditAction &action) {
    std::optional<std::string> text;
    if (action.text) text = options_.plainText ? asMarkup(*action.text) : *action.text;
    const auto parents = targets(action.path, action.kind).elements;
    for (const XML_NODE2 *parent : parents)
      checkName(action.value, NameKind::Element, parent, document_.repertoire());
    Placement placement;
    if (action.before || action.after) {
      placement.where = action.before ? Placement::Before : Placement::After;
      placement.siblings =
          targets(action.before ? *action.before : *action.after, action.kind).elements;
    }
    const std::optional<std::string> content =
        text ? std::optional<std::string>(trimmed(*text)) : std::nullopt;
    reshaped_ = true;
    for (XML_NODE2 *node : editor_.add(parents, action.value, content, placement)) {
      added_.insert(node);
      if (text) texts_[node] = *text;
    }
  }

  void remove(const EditAction &action) {
    const EditTargets found = targets(action.path, action.kind);
    if (!found.elements.empty()) reshaped_ = true;
    editor_.remove(found.elements);
    for (const auto &[element, attribute] : found.attributes) {
      editor_.removeAttribute(*element, attribute);
      touched_.insert(element);
    }
  }

  void comment(const EditAction &action) {
    const auto elements = targets(action.path, action.kind).elements;
    if (elements.front() == root_) {
      documentError("the root element '" + Version2Nodes::name(*root_) +
                    "' cannot be commented out: the document would hold no element");
    }
    for (const XML_NODE2 *element : elements) {
      if (added_.count(element))
        documentError("element '" + Version2Nodes::name(*element) +
                      "' was added by this edit: comment it out in a later one");
    }
    if (rewrite_) {
      for (XML_NODE2 *element : elements) client_.mark(element, action.text);
      return;
    }
    for (const XML_NODE2 *element : elements) commented_[element] = action.text;
    reshaped_ = true;
    editor_.remove(elements);
  }

  // The walk of the changed tree beside the model: what each element of the
  // model became, in document order.
  void walk() {
    struct Frame {
      XML_NODE2 *node;
      NodeId model;
      XML_NODE2 *child;                  // the next child to look at
      std::vector<XML_NODE2 *> pending;  // added children waiting for their place
    };
    const auto &elements = source_.elements();
    std::size_t k = 0;
    // Model elements before the one of node, and not in the tree any more.
    const auto matchModel = [&](const XML_NODE2 *node) {
      while (k < elements.size() && source_[elements[k]].record.element != node) removed(k);
      if (k == elements.size())
        documentError(document_.name() + ": the edited tree cannot be matched with the text");
      return elements[k++];
    };
    std::vector<Frame> stack;
    stack.push_back({root_, matchModel(root_), root_->Children, {}});
    changed(stack.back().model, root_);
    while (!stack.empty()) {
      Frame &frame = stack.back();
      if (!frame.child) {
        const SourceNode &model = source_[frame.model];
        while (k < elements.size() && source_[elements[k]].span.begin < model.span.end) removed(k);
        if (!frame.pending.empty()) atEnd(frame.model, frame.node, frame.pending);
        stack.pop_back();
        continue;
      }
      XML_NODE2 *child = frame.child;
      frame.child = child->Next;
      if (!added_.empty() && added_.count(child)) {
        frame.pending.push_back(child);
        continue;
      }
      const NodeId model = matchModel(child);
      if (!frame.pending.empty()) {
        before(model, frame.pending);
        frame.pending.clear();
      }
      changed(model, child);
      stack.push_back({child, model, child->Children, {}});
    }
  }

  void splice(source::ByteSpan span, std::string text) {
    splices_.push_back({span.begin, span.end, std::move(text), splices_.size()});
  }
  void spliceText(source::ByteSpan textSpan, std::string text) {
    splice(map_.toInput(textSpan), std::move(text));
  }

  // Whether an element's text is more than layout, so that no line end or
  // indentation may go into or out of it.
  bool mixed(NodeId id) const { return (source_[id].content & source::kHasText) != 0; }

  // The model element at k is gone from the tree: deleted, or commented out.
  void removed(std::size_t &k) {
    const NodeId id = source_.elements()[k];
    const SourceNode &element = source_[id];
    const source::ByteSpan bytes = map_.toText(element.span);
    const auto comment = commented_.find(element.record.element);
    if (comment != commented_.end()) {
      const std::string body = (comment->second ? *comment->second + " " : std::string()) +
                               map_.utf8(map_.text().substr(bytes.begin, bytes.size()));
      spliceText(bytes, "<!-- " + spacedDashes(body) + " -->");
    } else {
      const std::size_t lineEnd = layout_.restOfLine(bytes.end);
      if (!mixed(element.parent) && layout_.startsLine(bytes.begin) &&
          lineEnd != std::string_view::npos) {
        spliceText({layout_.lineStart(bytes.begin), lineEnd}, "");
      } else {
        spliceText(bytes, "");
      }
    }
    const auto &elements = source_.elements();
    while (k < elements.size() && source_[elements[k]].span.begin < element.span.end) ++k;
  }

  // An element of the model that is still in the tree, as node.
  void changed(NodeId id, XML_NODE2 *node) {
    if (touched_.empty() || !touched_.count(node)) return;
    const SourceNode &element = source_[id];
    const std::string name = Version2Nodes::name(*node);
    const std::string written = source_.utf8(element.name);
    if (name != written) {
      splice(element.name, name);
      if (!element.selfClosing) {
        const std::size_t nameAt = map_.toText(element.inner.end) + 2;
        spliceText({nameAt, nameAt + map_.text(element.name).size()}, name);
      }
    }
    attributes(id, node);
    const auto text = texts_.find(node);
    if (text == texts_.end()) return;
    const std::string markup = contentMarkup(text->second);
    if (element.selfClosing) {
      splice({element.inner.begin, element.startTagEnd}, ">" + markup + "</" + name + ">");
    } else {
      spliceText(replacedText(id), markup);
    }
  }

  void attributes(NodeId id, XML_NODE2 *node) {
    const SourceNode &element = source_[id];
    std::size_t insertAt = element.name.end;
    std::vector<const XML_ATTRIBUTE2 *> known;
    for (NodeId a = id + 1; a <= id + element.attributes; ++a) {
      const SourceNode &attribute = source_[a];
      known.push_back(attribute.record.attribute);
      insertAt = attribute.span.end;
      const XML_ATTRIBUTE2 *now = node->Attributes;
      while (now && now != attribute.record.attribute) now = now->Next;
      if (!now) {
        // The attribute goes with the blanks before it.
        std::size_t from = map_.toText(attribute.span.begin);
        const std::string_view text = map_.text();
        while (from > 0 && (text[from - 1] == ' ' || text[from - 1] == '\t' ||
                            text[from - 1] == '\n' || text[from - 1] == '\r'))
          --from;
        splice({map_.toInput(from), attribute.span.end}, "");
        continue;
      }
      const std::string value = utf8Of(now->Value);
      if (value == asRead(source_.utf8(attribute.inner))) continue;
      if (value.find(attribute.quote) == value.npos) {
        splice(attribute.inner, value);
      } else {
        splice({map_.toInput(map_.toText(attribute.inner.begin) - 1),
                map_.toInput(map_.toText(attribute.inner.end) + 1)},
               quotedValue(value, attribute.quote));
      }
    }
    std::string added;
    for (const XML_ATTRIBUTE2 *a = node->Attributes; a; a = a->Next) {
      if (std::find(known.begin(), known.end(), a) != known.end()) continue;
      added += " " + utf8Of(a->Name) + "=" + quotedValue(utf8Of(a->Value), '"');
    }
    if (added.empty()) return;
    if (!element.tagRead)
      documentError(where(element.span.begin) +
                    ": the library reads this start tag as having no attributes");
    splice({insertAt, insertAt}, added);
  }

  // An element this edit added, with what was added inside it, written
  // at the indentation given.
  std::string written(const XML_NODE2 *node, const std::string &indent) const {
    const std::string name = Version2Nodes::name(*node);
    std::string out = "<" + name;
    for (const XML_ATTRIBUTE2 *a = node->Attributes; a; a = a->Next)
      out += " " + utf8Of(a->Name) + "=" + quotedValue(utf8Of(a->Value), '"');
    if (node->Children) {
      out += ">";
      const std::string inner = indent + layout_.step();
      for (const XML_NODE2 *c = node->Children; c; c = c->Next)
        out += layout_.lineEnd() + inner + written(c, inner);
      return out + layout_.lineEnd() + indent + "</" + name + ">";
    }
    const auto text = texts_.find(node);
    const std::string content =
        text != texts_.end() ? text->second : (node->Content ? utf8Of(node->Content) : "");
    if (content.empty()) return out + "/>";
    return out + ">" + contentMarkup(content) + "</" + name + ">";
  }

  // Added elements just before an element of the model.
  void before(NodeId id, const std::vector<XML_NODE2 *> &nodes) {
    const std::size_t lt = map_.toText(source_[id].span.begin);
    std::string text;
    if (!mixed(source_[id].parent) && layout_.startsLine(lt)) {
      const std::string indent = layout_.indentOf(lt);
      for (const XML_NODE2 *node : nodes)
        text += indent + written(node, indent) + layout_.lineEndAt(lt);
      spliceText({layout_.lineStart(lt), layout_.lineStart(lt)}, text);
    } else {
      for (const XML_NODE2 *node : nodes) text += written(node, layout_.indentOf(lt));
      spliceText({lt, lt}, text);
    }
  }

  // Added elements after the last child of an element of the model.
  void atEnd(NodeId id, const XML_NODE2 *parent, const std::vector<XML_NODE2 *> &nodes) {
    const SourceNode &element = source_[id];
    const std::size_t lt = map_.toText(element.span.begin);
    const std::string parentIndent = layout_.indentOf(lt);
    std::string indent = parentIndent + layout_.step();
    for (NodeId c = element.lastChild; c != kNoNode; c = source_[c].prev) {
      if (source_[c].kind != NodeKind::Element) continue;
      const std::size_t at = map_.toText(source_[c].span.begin);
      if (layout_.startsLine(at) && layout_.lineStart(at) != layout_.lineStart(lt))
        indent = layout_.indentOf(at);
      break;
    }
    const std::string eol = layout_.lineEndAt(lt);
    std::string text;
    if (element.selfClosing) {
      text = ">";
      for (const XML_NODE2 *node : nodes) text += eol + indent + written(node, indent);
      splice({element.inner.begin, element.startTagEnd},
             text + eol + parentIndent + "</" + Version2Nodes::name(*parent) + ">");
      return;
    }
    const std::size_t endLt = map_.toText(element.inner.end);
    if (mixed(id)) {
      // Its text is part of the tree: no line ends go into it.
      for (const XML_NODE2 *node : nodes) text += written(node, indent);
      spliceText({endLt, endLt}, text);
      return;
    }
    if (layout_.startsLine(endLt) && layout_.lineStart(endLt) != layout_.lineStart(lt)) {
      for (const XML_NODE2 *node : nodes) text += indent + written(node, indent) + eol;
      spliceText({layout_.lineStart(endLt), layout_.lineStart(endLt)}, text);
    } else {
      for (const XML_NODE2 *node : nodes) text += eol + indent + written(node, indent);
      spliceText({endLt, endLt}, text + eol + parentIndent);
    }
  }

  bool rewrite_, lean_;
  const Document &document_;
  const Version2Client &client_;
  SpliceOptions options_;
  Version2Client::Tree tree_;
  XML_NODE2 *root_;
  // What the actions' expressions see, kept from one action to the next.
  std::optional<RecordNavigator> navigator_;
  std::optional<source::ElementStarts> starts_;  // lean: where each element begins
  SourceDocument source_;
  TreeBuilders builders_;
  TreeEditor editor_;
  Layout layout_;
  const source::TextMap &map_;
  std::unordered_set<const XML_NODE2 *> added_, touched_;
  std::unordered_map<const XML_NODE2 *, std::optional<std::string>> commented_;
  std::unordered_map<const XML_NODE2 *, std::string> texts_;  // text set, as it is written
  std::unordered_map<const XML_NODE2 *, NodeId> index_;
  // The elements a set changed, by their rank among the elements.
  std::unordered_map<const XML_NODE2 *, std::uint32_t> ranks_;
  std::vector<Splice> splices_;
  // Whether elements were added, deleted or commented out: then the whole
  // tree is walked beside the model to find them.
  bool reshaped_ = false;
  static constexpr std::size_t kUnset = SIZE_MAX;
  std::size_t placeSteps_ = kUnset;  // what modelByPlace may still step over
};

// Whether the actions may be made by a lean session: each sets an
// attribute, the records' names are UTF-8, and the text the library reads
// is the file's own characters (UTF-8 as it stands, nothing decoded).
bool leanFits(const Document &document, const Version2Client &client,
              const std::vector<EditAction> &actions, const SpliceOptions &options) {
  if (client.tag() != XML_ENC_UTF8 || document.tag() == XML_ENC_WCHAR ||
      !document.converted().empty() || document.encoding().decoding != Decoding::Utf8)
    return false;
  for (const EditAction &action : actions) {
    if (action.kind != ActionKind::Set || !earlyAttributeName(action.path, options.bindings))
      return false;
  }
  return true;
}

// The actions' new bytes made by a session, lean or not, and whether they
// read back as the tree they made.
std::optional<std::string> attemptWith(const Document &document, const Host &host,
                                       const Version2Client &client,
                                       const std::vector<EditAction> &actions,
                                       const SpliceOptions &options, std::string &bytes, bool stage,
                                       bool lean) {
  SpliceSession session(document, host, client, options, false, lean);
  for (const EditAction &action : actions) session.run(action);
  // The navigator is done with: its memory goes before the new bytes take theirs.
  (void)session.takeNavigator();
  bytes = session.render();
  // Staged bytes are written while they are read back.
  std::optional<Beside> writer;
  if (stage && options.stage) writer.emplace([&] { options.stage(bytes); });
  // The model is released while the new text is read again.
  Beside release([model = session.takeText()]() mutable { model = SourceDocument(); });
  const auto proven = [&]() -> std::optional<std::string> {
    if (writer) writer->join();
    if (options.leaveToExit) session.abandon();
    return std::nullopt;
  };
  // Most texts read back as the tree in one pass that builds nothing; any
  // text the pass does not settle has its tree read whole by the records.
  const bool quick = options.onePassProof && client.tag() == XML_ENC_UTF8;
  bool tried = false;
  if (quick && document.tag() != XML_ENC_WCHAR) {
    // UTF-8 without a mark, with its own declaration, is read as it
    // stands: checked and surveyed as the file was, beside the pass.
    const FileEncoding encoding = detectEncoding(bytes, document.name());
    if (encoding.decoding == Decoding::Utf8 && !encoding.markSize &&
        declarationStart(bytes) != std::string::npos) {
      tried = true;
      Survey survey;
      Beside checker([&] { checkInPlace(bytes, encoding, document.name()); });
      Beside surveyor([&] { survey = surveyDocument(bytes, 0, true); });
      const bool same = readsBackAs(XML_STRING{XML_ENC_UTF8, const_cast<char *>(bytes.c_str())},
                                    session.expected());
      checker.join();
      surveyor.join();
      if (survey.refusal) return "the new text " + survey.refusal->reason;
      if (same) return proven();
    }
  }
  // A copy with the room the reading adds, so that it copies no more.
  std::string copy;
  copy.reserve(bytes.capacity());
  copy.append(bytes);
  const Document again(std::move(copy), document.name(),
                       document.tag() == XML_ENC_WCHAR ? XML_ENC_WCHAR : kAutoEncoding, host);
  // What the tool's own reading refuses goes first; it is made beside the parse.
  Beside surveyor([&] { (void)again.survey(); });
  const auto refused = [&]() -> std::optional<std::string> {
    surveyor.join();
    if (!again.survey().refusal) return std::nullopt;
    return "the new text " + again.survey().refusal->reason;
  };
  if (quick && !tried && again.tag() == XML_ENC_UTF8 &&
      readsBackAs(again.string(), session.expected())) {
    if (auto refusal = refused()) return refusal;
    return proven();
  }
  auto tree = client.adopt(nullptr);
  try {
    tree = client.parse(again);
  } catch (...) {
    if (auto refusal = refused()) return refusal;
    throw;
  }
  if (auto refusal = refused()) return refusal;
  auto d = treeDifference(session.expected(), tree.get());
  if (d) return d;
  if (options.leaveToExit) (void)tree.release();
  return proven();
}

// The actions' new bytes, and whether they read back as the tree they made:
// by a lean session where it fits and does, else by one that reads the model.
std::optional<std::string> attempt(const Document &document, const Host &host,
                                   const Version2Client &client,
                                   const std::vector<EditAction> &actions,
                                   const SpliceOptions &options, std::string &bytes, bool stage) {
  if (leanFits(document, client, actions, options)) {
    try {
      return attemptWith(document, host, client, actions, options, bytes, stage, true);
    } catch (const NeedsModel &) {
    }
  }
  return attemptWith(document, host, client, actions, options, bytes, stage, false);
}

}  // namespace

void rewriteEdits(const Document &document, const Host &host, const Version2Client &client,
                  const std::vector<EditAction> &actions, const SpliceOptions &options,
                  const std::function<void(XML_NODE2 *root)> &write) {
  SpliceSession session(document, host, client, options, true);
  for (const EditAction &action : actions) session.run(action);
  write(session.tree());
}

std::string spliceEdits(const Document &document, const Host &host, const Version2Client &client,
                        const std::vector<EditAction> &actions, const SpliceOptions &options) {
  std::string bytes;
  auto difference = attempt(document, host, client, actions, options, bytes, true);
  if (!difference) return bytes;
  // Which action it was: the shortest run of them that fails names the last.
  std::size_t failing = actions.size();
  for (std::size_t n = 1; n < actions.size(); ++n) {
    std::string partial;
    const std::vector<EditAction> first(actions.begin(), actions.begin() + n);
    if (auto d = attempt(document, host, client, first, options, partial, false)) {
      failing = n;
      difference = std::move(d);
      break;
    }
  }
  documentError(document.name() + ": the edit '" + described(actions[failing - 1]) +
                "' made in place would not read back as the tree it makes (" + *difference +
                "); nothing was written");
}

}  // namespace kx::tool
