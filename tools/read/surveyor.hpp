// The survey's reading of a document (refusal.hpp), as a model of the
// library's span recorder: what the reader gives up and what it reads
// past, in the order it meets them. A refusal stops the reading (the model
// answers as if memory ran out). Alone it makes the survey; beside another
// model told of the same events, it lets one reading of a large text serve
// both.
#pragma once

#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.hpp"
#include "read/encoding.hpp"
#include "read/refusal.hpp"

namespace kx::tool {

// The text as the parser reads it, up to its first NUL: trailing NULs lose
// nothing, so the text is cut there; a NUL with text after it cuts the
// document short, which is a refusal of its own.
std::optional<Survey> refuseNul(std::string_view &text, std::size_t added, bool utf8);

class Surveyor {
  struct Tag {
    std::size_t lt, nameEnd;  // where a start tag and its name end
  };

 public:
  // text: the characters read (UTF-8, or 8-bit text), cut at any NUL, with
  // the added declaration's characters first.
  Surveyor(std::string_view text, std::size_t added, bool utf8)
      : text_(text), added_(added), utf8_(utf8) {}

  // The survey once the recorder is done with status; std::bad_alloc when
  // the reading stopped for memory rather than for a refusal.
  Survey finish(Status status) {
    if (status == Status::kNoMemory && !survey_.refusal) throw std::bad_alloc();
    if (!survey_.refusal && givenUp_) refuse(givenUp_->lt, missingEnd(nameOf(*givenUp_)));
    return std::move(survey_);
  }

  // The recorder's model.
  bool declaration(std::size_t) { return true; }
  bool doctype(std::size_t, std::size_t) { return dropped(survey_.dropped.doctypes); }
  bool element(std::size_t lt, std::size_t nameEnd, std::size_t, bool selfClosing, bool) {
    if (!met()) return false;
    if (!selfClosing) {
      try {
        open_.push_back({lt, nameEnd});
      } catch (const std::bad_alloc &) {
        return false;
      }
    }
    return true;
  }
  bool attribute(std::size_t, std::size_t, std::size_t, std::size_t) { return true; }
  bool endElement(std::size_t, std::size_t) {
    if (!met()) return false;
    open_.pop_back();
    return true;
  }
  // A run of elements given up together ends with the outermost, which
  // holds the others: that one is named.
  bool givenUp() {
    givenUp_ = open_.back();
    open_.pop_back();
    return true;
  }
  bool text(std::size_t, std::size_t, bool) { return met(); }
  bool comment(std::size_t, std::size_t) { return dropped(survey_.dropped.comments); }
  void swallowed(std::size_t) {}
  bool instruction(std::size_t, std::size_t) { return dropped(survey_.dropped.instructions); }
  bool elementAfterRoot(std::size_t lt, std::size_t nameEnd) {
    if (!met()) return false;
    refuse(lt, "element <" + std::string(nameOf({lt, nameEnd})) +
                   "> stands after the root element; written back, it would be lost");
    return false;
  }

 private:
  static std::string missingEnd(std::string_view name) {
    return "element <" + std::string(name) +
           "> has no end tag; written back, its content would be lost";
  }

  // Any event after elements were given up: the run is over, and it stops
  // the reading.
  bool met() {
    if (!givenUp_) return true;
    refuse(givenUp_->lt, missingEnd(nameOf(*givenUp_)));
    return false;
  }

  bool dropped(std::size_t &count) {
    if (!met()) return false;
    ++count;
    return true;
  }

  std::string_view nameOf(const Tag &tag) const {
    return text_.substr(tag.lt + 1, tag.nameEnd - tag.lt - 1);
  }

  void refuse(std::size_t offset, std::string reason) {
    survey_.refusal =
        Refusal{positionAt(text_.substr(added_), offset - added_, utf8_), std::move(reason)};
  }

  std::string_view text_;
  std::size_t added_;
  bool utf8_;
  Survey survey_;
  std::vector<Tag> open_;
  std::optional<Tag> givenUp_;
};

}  // namespace kx::tool
