// Pairs end tags with start tags by name in one pass. Each name has a stack
// of its start tags still waiting for an end tag; an end tag takes the top
// one (or, in the legacy dialect, every waiting one: the first end tag of a
// name ends them all). A start tag whose element had to be given up (its
// parent ended first) still waits on its stack, detached, so that the end
// tag meant for it is used up rather than closing an outer element of the
// same name: exactly the count of same-name tags that balances an element.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include "base/memory.hpp"
#include "base/work_array.hpp"
#include "text/text_units.hpp"

namespace kx {

inline constexpr int32_t kNone = -1;

template <class Unit>
class NameMatcher {
 public:
  // nestSameName: an end tag takes the latest waiting start tag of its
  // name; otherwise it ends every one of them.
  explicit NameMatcher(bool nestSameName) noexcept : nest_(nestSameName) {
    for (int32_t &r : recent_) r = kNone;
  }
  NameMatcher(const NameMatcher &) = delete;
  NameMatcher &operator=(const NameMatcher &) = delete;

  // The name's entry, made on first sight; kNone when memory runs out.
  int32_t intern(Span<Unit> name) noexcept { return entryOf(name, true); }

  // The name's entry if it was ever seen, else kNone.
  int32_t find(Span<Unit> name) noexcept { return entryOf(name, false); }

  Span<Unit> name(int32_t entry) const noexcept { return entries_[entry].name; }

  // The entry of an end tag's name, tried first as the entry open (the
  // innermost open element's, kNone for none): most end tags close it.
  // kNone when the name was never seen.
  int32_t endEntry(int32_t open, Span<Unit> name) noexcept {
    return open != kNone && sameText(entries_[open].name, name) ? open : find(name);
  }

  // The open-elements question of a sink that pairs its tags here: whether
  // an end tag of the name would close an element now (open as above),
  // and watching the answer for the name; false when memory ran out. Asked
  // only where a quoted value runs into an end tag, so kept out of line.
  [[gnu::noinline]] bool endCloses(int32_t open, Span<Unit> name) noexcept {
    const int32_t entry = endEntry(open, name);
    return entry != kNone && closesAny(entry);
  }
  [[gnu::noinline]] bool watchName(Span<Unit> name) noexcept {
    const int32_t entry = intern(name);
    if (entry == kNone) return false;
    watch(entry);
    return true;
  }

 private:
  // A document uses few names again and again: a small cache by length and
  // first and last unit spares most of the hashing.
  int32_t entryOf(Span<Unit> name, bool add) noexcept {
    const size_t key =
        name.size() * 7 + static_cast<uint32_t>(name.b[0]) * 3 + static_cast<uint32_t>(name.e[-1]);
    int32_t &cached = recent_[key & 63];
    if (cached != kNone && sameText(entries_[cached].name, name)) return cached;
    const int32_t entry = lookUp(name, add);
    if (entry != kNone) cached = entry;
    return entry;
  }

  int32_t lookUp(Span<Unit> name, bool add) noexcept {
    const uint32_t h = hash(name);
    if (slots_) {
      for (size_t i = h & mask_;; i = (i + 1) & mask_) {
        const uint32_t s = slots_.get()[i];
        if (s == 0) break;
        Entry &entry = entries_[s - 1];
        if (entry.hash == h && sameText(entry.name, name)) return static_cast<int32_t>(s - 1);
      }
    }
    if (!add) return kNone;
    if ((entries_.size() + 1) * 2 > capacity_ && !grow()) return kNone;
    if (!entries_.push({name, h, kNone, 0, 0})) return kNone;
    place(static_cast<uint32_t>(entries_.size()));
    return static_cast<int32_t>(entries_.size() - 1);
  }

 public:
  // A start tag of the entry's name begins to wait, for the element at
  // depth; returns its record, or kNone when memory runs out.
  int32_t wait(int32_t entry, int32_t depth) noexcept {
    const Watched watched(*this, entry);
    int32_t r = free_;
    if (r != kNone) {
      free_ = records_[r].below;
    } else {
      if (!records_.push({})) return kNone;
      r = static_cast<int32_t>(records_.size() - 1);
    }
    records_[r] = {entries_[entry].top, depth, entry};
    entries_[entry].top = r;
    if (!nest_) ++entries_[entry].live;
    return r;
  }

  // The element of a record was given up: its end tag will be used up.
  void detach(int32_t record) noexcept {
    const Watched watched(*this, records_[record].entry);
    if (!nest_ && records_[record].depth != kNone) --entries_[records_[record].entry].live;
    records_[record].depth = kNone;
  }

  // Whether an end tag of the entry's name would close an element now,
  // without taking anything.
  bool closesAny(int32_t entry) const noexcept {
    const int32_t top = entries_[entry].top;
    return nest_ ? top != kNone && records_[top].depth != kNone : entries_[entry].live > 0;
  }

  // Takes what an end tag of the entry's name ends: the depth of the
  // element it closes, or kNone when it closes none (it is then skipped).
  int32_t end(int32_t entry) noexcept {
    const Watched watched(*this, entry);
    int32_t &top = entries_[entry].top;
    int32_t depth = kNone;
    if (nest_) {
      if (top != kNone) depth = release(top);
    } else {
      // Every waiting start tag ends here; the outermost one still open closes.
      while (top != kNone) {
        const int32_t d = release(top);
        if (d != kNone) depth = d;
      }
    }
    return depth;
  }

  // The scanner remembers failed walks that relied on closesAny() of some
  // names; it watches them, and the generation moves on when the answer
  // for a watched name changes.
  void watch(int32_t entry) noexcept { entries_[entry].watched = generation_; }
  uint64_t generation() const noexcept { return generation_; }

 private:
  struct Entry {
    Span<Unit> name;
    uint32_t hash;
    int32_t top;       // the latest waiting record, kNone when none waits
    int32_t live;      // waiting records not detached; kept only when they all end together
    uint64_t watched;  // the generation it was watched in
  };

  // Around a change to an entry's records: a watched answer that changed
  // starts a new generation.
  class Watched {
   public:
    Watched(NameMatcher &m, int32_t entry) noexcept
        : m_(m),
          entry_(entry),
          on_(m.entries_[entry].watched == m.generation_),
          before_(on_ && m.closesAny(entry)) {}
    ~Watched() {
      if (on_ && m_.closesAny(entry_) != before_) ++m_.generation_;
    }

   private:
    NameMatcher &m_;
    int32_t entry_;
    bool on_, before_;
  };
  struct Record {
    int32_t below;  // the record that waited before it on the same name
    int32_t depth;  // the element's depth on the builder's stack, kNone if detached
    int32_t entry;
  };

  // Pops the record at top, returns its depth.
  int32_t release(int32_t &top) noexcept {
    const int32_t r = top;
    const int32_t depth = records_[r].depth;
    top = records_[r].below;
    if (!nest_ && depth != kNone) --entries_[records_[r].entry].live;
    // Elements above the one closed are given up after this: their records,
    // released here already, must not count again.
    records_[r].depth = kNone;
    records_[r].below = free_;
    free_ = r;
    return depth;
  }

  static uint32_t hash(Span<Unit> name) noexcept {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
    for (const Unit *p = name.b; p < name.e; ++p)
      h = (h ^ static_cast<uint32_t>(*p)) * 0x100000001B3ull;
    return static_cast<uint32_t>(h ^ (h >> 29));
  }

  void place(uint32_t slot) noexcept {
    for (size_t i = entries_[slot - 1].hash & mask_;; i = (i + 1) & mask_) {
      if (slots_.get()[i] == 0) {
        slots_.get()[i] = slot;
        return;
      }
    }
  }

  bool grow() noexcept {
    const size_t capacity = capacity_ ? capacity_ * 2 : 64;
    Owned<uint32_t> slots(zalloc<uint32_t>(capacity));
    if (!slots) return false;
    slots_ = static_cast<Owned<uint32_t> &&>(slots);
    capacity_ = capacity;
    mask_ = capacity - 1;
    for (uint32_t s = 1; s <= entries_.size(); ++s) place(s);
    return true;
  }

  WorkArray<Entry> entries_;
  WorkArray<Record> records_;
  Owned<uint32_t> slots_;  // open addressing: entry index + 1, 0 for empty
  size_t capacity_ = 0, mask_ = 0;
  const bool nest_;
  int32_t free_ = kNone;     // records ready for reuse
  uint64_t generation_ = 1;  // no entry is watched at first
  int32_t recent_[64];       // entries of names met lately, by a cheap key
};

}  // namespace kx
