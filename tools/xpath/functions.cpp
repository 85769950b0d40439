// The core function library. Strings are UTF-8; positions and lengths
// count characters.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "xmlchars/xml_chars.hpp"
#include "xpath/evaluator.hpp"

namespace kx::tool::xpath {

namespace {

// The characters of a string, each as its bytes; a byte that begins no
// UTF-8 sequence counts as one character.
std::vector<std::string_view> characters(std::string_view text) {
  // The views point into text, so its bytes must outlive the result. The loop relies on decodeUtf8
  // moving at past the bytes it read.
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t begin = at;
    xml::decodeUtf8(text, at);
    out.push_back(text.substr(begin, at - begin));
  }
  return out;
}

std::size_t length(std::string_view text) {
  std::size_t count = 0;
  // Counts one for each decode, not for each byte, so a two-byte character adds 1.
  for (std::size_t at = 0; at < text.size(); ++count) xml::decodeUtf8(text, at);
  return count;
}

std::string substring(std::string_view text, double start, double count, bool counted) {
  // Characters at positions p with round(start) <= p < round(start) +
  // round(count), compared as numbers, so NaN and the infinities select as
  // the arithmetic says.
  const double first = roundHalfUp(start);
  // The end is the sum of the two rounded numbers, not a count from the first character taken. For
  // "abcde" with start -1 and count 4, first is -1 and after is 3, so only positions 1 and 2 pass
  // and the result is "ab". Without a count the end is infinite.
  const double after =
      counted ? first + roundHalfUp(count) : std::numeric_limits<double>::infinity();
  std::string out;
  double position = 1;
  for (std::size_t at = 0; at < text.size(); position += 1) {
    const std::size_t begin = at;
    xml::decodeUtf8(text, at);
    // A NaN bound makes its comparison false at every position, so the result is then empty.
    if (position >= first && position < after) out.append(text.substr(begin, at - begin));
  }
  return out;
}

std::string translate(std::string_view text, std::string_view from, std::string_view to) {
  const std::vector<std::string_view> source = characters(from);
  const std::vector<std::string_view> target = characters(to);
  std::string out;
  for (std::string_view c : characters(text)) {
    // The first match in from decides, so a later duplicate there has no effect. A character whose
    // match lies beyond the end of to is dropped: "cab" with from "abc" and to "xy" loses the c
    // and becomes "xy".
    std::size_t found = 0;
    while (found < source.size() && source[found] != c) ++found;
    if (found == source.size()) {
      out.append(c);
    } else if (found < target.size()) {
      out.append(target[found]);
    }
  }
  return out;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Folding covers ASCII letters only and never changes a length, so strings of different byte
  // sizes cannot match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// The nearest xml:lang of the node or its ancestors is the language asked
// for, or one of its sublanguages.
bool Evaluator::lang(Node node, std::string_view wanted) {
  // Climbs from the node itself to the root. The first xml:lang met settles the answer, even when
  // it is false, so an outer declaration cannot override an inner one.
  for (std::uint32_t at = node.index; at != kNoNode; at = tree_.nav().parent(at)) {
    spend();
    if (tree_.nav().kind(at) != NodeKind::Element) continue;
    for (std::uint32_t attribute = tree_.firstAttribute(at); attribute != kNoNode;
         attribute = tree_.nextAttribute(attribute)) {
      spend();
      if (tree_.nav().localName(attribute) != "lang" ||
          tree_.nav().namespaceUri(attribute) != kXmlNamespaceUri)
        continue;
      const std::string_view value = tree_.nav().value(attribute);
      if (value.size() < wanted.size()) return false;
      // The prefix must end the value or be followed by a hyphen: for "en", both "EN" and "en-US"
      // hold, but "eng" does not.
      return equalsIgnoringCase(value.substr(0, wanted.size()), wanted) &&
             (value.size() == wanted.size() || value[wanted.size()] == '-');
    }
  }
  return false;
}

// Dispatches on the function and evaluates operands through eval, with the caller's context, so
// position() inside an argument sees the same position. The helpers evaluate anew at each use,
// which spends budget again, so a case that needs an argument twice keeps it in a local. Operands
// are indexed without a check here, because reading has already checked the arguments.
Value Evaluator::call(const Expr &expr, const Context &context) {
  const auto argument = [&](std::size_t i) { return eval(expr.operands[i], context); };
  const auto text = [&](std::size_t i) { return string(argument(i)); };
  const auto numeric = [&](std::size_t i) { return number(argument(i)); };
  // The string of the argument, or of the context node when there is none.
  const auto textOrContext = [&]() {
    return expr.operands.empty() ? stringOf(context.node) : text(0);
  };
  // The first node of the argument, or the context node.
  const auto nodeOrContext = [&]() -> std::optional<Node> {
    if (expr.operands.empty()) return context.node;
    const Value nodes = argument(0);
    // An empty node-set is not the same as a missing argument: it gives no node, and the name
    // functions then return an empty string instead of using the context node.
    if (nodes.nodes().empty()) return std::nullopt;
    return nodes.nodes().front();
  };
  switch (expr.function) {
    case Function::Last:
      return static_cast<double>(context.size);
    case Function::Position:
      return static_cast<double>(context.position);
    case Function::Count:
      return static_cast<double>(argument(0).nodes().size());
    case Function::Id: {
      // The tokens of the argument's string, or of each node's string-value.
      const Value ids = argument(0);
      std::vector<std::string> strings;
      // A node-set gives one string per node, so tokens are never joined across nodes. Any other
      // type is converted to a single string.
      if (ids.type() == Type::NodeSet) {
        for (Node node : ids.nodes()) strings.push_back(stringOf(node));
      } else {
        strings.push_back(string(ids));
      }
      // Charges the size of the whole tree before lookups on a tree that has no index yet; once it
      // is indexed, only the tokens are charged.
      if (!tree_.indexed()) spend(tree_.size());
      NodeSet found;
      for (const std::string &tokens : strings) {
        for (std::size_t at = 0; at < tokens.size();) {
          const auto space = [](char c) { return xml::isSpace(static_cast<unsigned char>(c)); };
          while (at < tokens.size() && space(tokens[at])) ++at;
          std::size_t end = at;
          while (end < tokens.size() && !space(tokens[end])) ++end;
          // Nothing but white space was left, or the string was blank, so there is no further
          // token.
          if (end == at) break;
          spend();
          const std::uint32_t element =
              tree_.elementById(std::string_view(tokens).substr(at, end - at));
          // An ID that matches no element is skipped and is not an error.
          if (element != kNoNode) found.push_back(Node{element, 0});
          at = end;
        }
      }
      // Sorting comes first because unique removes only neighbouring duplicates. Two tokens naming
      // the same element thus give one node, and the set leaves in the order of Node.
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
      return found;
    }
    case Function::LocalName:
    case Function::NamespaceUri:
    case Function::Name: {
      const std::optional<Node> node = nodeOrContext();
      if (!node) return "";
      const std::string_view name = expr.function == Function::LocalName ? tree_.localName(*node)
                                    : expr.function == Function::Name ? tree_.qualifiedName(*node)
                                                                      : tree_.namespaceUri(*node);
      return std::string(name);
    }
    case Function::String:
      return textOrContext();
    case Function::Concat: {
      std::string out;
      for (std::size_t i = 0; i < expr.operands.size(); ++i) out += text(i);
      return out;
    }
    case Function::StartsWith:
      return text(0).starts_with(text(1));
    case Function::Contains:
      return text(0).find(text(1)) != std::string::npos;
    case Function::SubstringBefore: {
      const std::string whole = text(0), part = text(1);
      // Splits at the first occurrence: "a=b=c" with "=" gives "a" here and "b=c" in
      // substring-after. A missing part gives an empty string, the same result as a part that
      // starts the whole.
      const std::size_t at = whole.find(part);
      return at == std::string::npos ? std::string() : whole.substr(0, at);
    }
    case Function::SubstringAfter: {
      const std::string whole = text(0), part = text(1);
      const std::size_t at = whole.find(part);
      // Skips the length of the part in bytes, matching the byte offset from find. An empty part
      // is found at 0, so the whole string comes back.
      return at == std::string::npos ? std::string() : whole.substr(at + part.size());
    }
    case Function::Substring: {
      const std::string whole = text(0);
      const double start = numeric(1);
      const bool counted = expr.operands.size() == 3;
      // The 0 only fills the parameter when there is no third argument; substring then ignores it.
      return substring(whole, start, counted ? numeric(2) : 0, counted);
    }
    case Function::StringLength:
      return static_cast<double>(length(textOrContext()));
    case Function::NormalizeSpace:
      return normalizeSpace(textOrContext());
    case Function::Translate: {
      const std::string whole = text(0), from = text(1), to = text(2);
      return translate(whole, from, to);
    }
    case Function::Boolean:
      return boolean(argument(0));
    case Function::Not:
      return !boolean(argument(0));
    case Function::True:
      return true;
    case Function::False:
      return false;
    case Function::Lang:
      // The language is tested on the context node; the argument only supplies the language
      // wanted.
      return lang(context.node, text(0));
    case Function::Number:
      return expr.operands.empty() ? numberOf(context.node) : numeric(0);
    case Function::Sum: {
      double sum = 0;
      const Value nodes = argument(0);
      // An empty node-set sums to 0, and one node that converts to NaN makes the whole sum NaN.
      for (Node node : nodes.nodes()) sum += numberOf(node);
      return sum;
    }
    case Function::Floor:
      return std::floor(numeric(0));
    case Function::Ceiling:
      return std::ceil(numeric(0));
    case Function::Round:
      return roundHalfUp(numeric(0));
  }
  // Each case above returns, so this is reached only for a function value that none of them names.
  return false;
}

}  // namespace kx::tool::xpath
