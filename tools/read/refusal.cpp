#include "read/refusal.hpp"

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "host/failure.hpp"
#include "read/document.hpp"
#include "xmlchars/xml_chars.hpp"

namespace kx::tool {

namespace {

bool endsName(char c) { return xml::isSpace(c) || c == '/' || c == '>' || c == '<'; }

class Scanner {
 public:
  Scanner(std::string_view text, bool utf8) : text_(text), utf8_(utf8) {}

  Survey run() {
    std::size_t at = 0;
    while (!survey_.refusal && (at = text_.find('<', at)) != text_.npos) at = markup(at);
    if (!survey_.refusal && !open_.empty())
      refuse(open_.front().start, missingEnd(open_.front().name));
    return survey_;
  }

 private:
  struct Open {
    std::string_view name;
    std::size_t start;
  };

  bool at(std::size_t offset, std::string_view what) const {
    return text_.substr(offset, what.size()) == what;
  }

  // The next closer after from; once one is missing it stays missing, so
  // many unclosed openers cost one search, not one each.
  std::size_t closer(std::string_view what, std::size_t from, bool &missing) {
    if (missing) return text_.npos;
    const std::size_t found = text_.find(what, from);
    missing = found == text_.npos;
    return found;
  }

  void refuse(std::size_t offset, std::string reason) {
    survey_.refusal = Refusal{positionAt(text_, offset, utf8_), std::move(reason)};
  }

  static std::string missingEnd(std::string_view name) {
    return "element <" + std::string(name) +
           "> has no end tag; written back, its content would be lost";
  }

  // Reads the markup that begins with the '<' at offset; returns where
  // reading goes on.
  std::size_t markup(std::size_t offset) {
    if (at(offset, "<!--")) {
      const std::size_t close = text_.find("-->", offset + 4);
      if (close == text_.npos) return text_.size();  // the parser refuses an open comment itself
      ++survey_.dropped.comments;
      return close + 3;
    }
    if (at(offset, "<![CDATA[")) {
      const std::size_t close = closer("]]>", offset + 9, noCdataEnd_);
      return close == text_.npos ? offset + 9 : close + 3;
    }
    if (at(offset, "<!DOCTYPE") && !rootSeen_) return doctype(offset);
    if (at(offset, "<!")) return offset + 2;
    if (at(offset, "<?")) {
      const std::size_t close = closer("?>", offset + 2, noInstructionEnd_);
      if (close == text_.npos) return offset + 2;
      // The XML declaration is written anew; it is not lost.
      const bool declaration = !rootSeen_ && !declarationSeen_ && at(offset, "<?xml") &&
                               offset + 5 < text_.size() && xml::isSpace(text_[offset + 5]);
      if (declaration) {
        declarationSeen_ = true;
      } else {
        ++survey_.dropped.instructions;
      }
      return close + 2;
    }
    if (at(offset, "</")) return endTag(offset);
    if (offset + 1 >= text_.size() || endsName(text_[offset + 1])) return offset + 1;  // text
    return startTag(offset);
  }

  std::size_t doctype(std::size_t offset) {
    ++survey_.dropped.doctypes;
    for (std::size_t i = offset + 9; i < text_.size(); ++i) {
      if (text_[i] == '>') return i + 1;
      if (text_[i] == '[') {
        const std::size_t close = text_.find(']', i + 1);
        if (close == text_.npos) return text_.size();  // refused by the parser
        i = close;
      }
    }
    return text_.size();
  }

  std::size_t nameEnd(std::size_t from) const {
    while (from < text_.size() && !endsName(text_[from])) ++from;
    return from;
  }

  std::size_t startTag(std::size_t offset) {
    const std::size_t end = nameEnd(offset + 1);
    const std::string_view name = text_.substr(offset + 1, end - offset - 1);
    // Quotes pair up left to right; one that never closes opens no value,
    // and the tag ends at the next '>'.
    std::size_t i = end;
    while (i < text_.size() && text_[i] != '>') {
      if (text_[i] == '"' || text_[i] == '\'') {
        const bool doubled = text_[i] == '"';
        const std::size_t close =
            closer(doubled ? "\"" : "'", i + 1, doubled ? noDoubleQuote_ : noSingleQuote_);
        if (close == text_.npos) {
          i = text_.find('>', i + 1);
          break;
        }
        i = close;
      }
      ++i;
    }
    if (i == text_.npos || i >= text_.size()) {
      refuse(offset, "the start tag of <" + std::string(name) + "> never ends");
      return text_.size();
    }
    if (rootEnded_) {
      refuse(offset, "element <" + std::string(name) +
                         "> stands after the root element; written back, it would be lost");
      return text_.size();
    }
    rootSeen_ = true;
    if (text_[i - 1] == '/') {
      if (open_.empty()) rootEnded_ = true;
    } else {
      open_.push_back({name, offset});
      ++openNamed_[name];
    }
    return i + 1;
  }

  std::size_t endTag(std::size_t offset) {
    const std::size_t end = nameEnd(offset + 2);
    const std::string_view name = text_.substr(offset + 2, end - offset - 2);
    std::size_t close = end;
    while (close < text_.size() && xml::isSpace(text_[close])) ++close;
    if (name.empty() || close >= text_.size() || text_[close] != '>') return offset + 2;  // text
    // An end tag that closes nothing is skipped, as the parser does; the
    // count keeps stray end tags from searching the whole stack each.
    const auto named = openNamed_.find(name);
    if (named == openNamed_.end() || named->second == 0) return close + 1;
    for (std::size_t depth = open_.size(); depth-- > 0;) {
      if (open_[depth].name != name) continue;
      // Everything opened inside it and still open has no end tag.
      if (depth + 1 < open_.size()) {
        refuse(open_[depth + 1].start, missingEnd(open_[depth + 1].name));
        return text_.size();
      }
      open_.pop_back();
      --named->second;
      if (open_.empty()) rootEnded_ = true;
      break;
    }
    return close + 1;
  }

  std::string_view text_;
  bool utf8_;
  Survey survey_;
  std::vector<Open> open_;
  std::unordered_map<std::string_view, std::size_t> openNamed_;
  bool rootSeen_ = false, rootEnded_ = false, declarationSeen_ = false;
  bool noCdataEnd_ = false, noInstructionEnd_ = false, noDoubleQuote_ = false,
       noSingleQuote_ = false;
};

std::string counted(std::size_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "2 comments, the DOCTYPE and 1 processing instruction", or "" for nothing.
std::string describeDropped(const Dropped &dropped) {
  std::vector<std::string> parts;
  if (dropped.comments) parts.push_back(counted(dropped.comments, "comment", "comments"));
  if (dropped.doctypes)
    parts.push_back(dropped.doctypes == 1 ? "the DOCTYPE"
                                          : counted(dropped.doctypes, "DOCTYPE", "DOCTYPEs"));
  if (dropped.instructions) {
    parts.push_back(
        counted(dropped.instructions, "processing instruction", "processing instructions"));
  }
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

}  // namespace

Survey surveyDocument(std::string_view text, bool utf8) {
  // The parser reads up to the first NUL: trailing NULs lose nothing, a NUL
  // with text after it cuts the document short.
  const std::size_t nul = text.find('\0');
  if (nul != text.npos) {
    if (text.find_first_not_of('\0', nul) != text.npos) {
      Survey survey;
      survey.refusal = Refusal{positionAt(text, nul, utf8),
                               "a NUL character; the document would end here and lose the rest"};
      return survey;
    }
    text = text.substr(0, nul);
  }
  return Scanner(text, utf8).run();
}

void refuseDamaged(const Document &document) {
  const auto &refusal = document.survey().refusal;
  if (!refusal) return;
  documentError(document.name() + ":" + std::to_string(refusal->at.line) + ":" +
                std::to_string(refusal->at.column) + ": " + refusal->reason);
}

void noteDropped(const Document &document) {
  const std::string dropped = describeDropped(document.survey().dropped);
  if (dropped.empty()) return;
  std::fprintf(stderr, "kestxml: %s: not written back (the tree does not hold them): %s\n",
               document.name().c_str(), dropped.c_str());
}

}  // namespace kx::tool
