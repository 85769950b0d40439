// Copying and appending one string into another. The destination's tag
// sets the form and the unit of every count and size; the source is read by
// its own tag. Between the two byte tags the bytes are copied as they are;
// between a byte tag and wchar_t the characters are converted, and a
// bounded copy into UTF-8 stops before a character that would not fit
// whole. A source without text (no data, or a tag without a text form)
// reads as the empty string; a destination without data is left alone.
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "text/bounded_append.hpp"
#include "text/output_forms.hpp"

namespace {

constexpr size_t kUnbounded = static_cast<size_t>(-1);

bool isBytes(uint32_t tag) noexcept { return tag == XML_ENC_CHAR8 || tag == XML_ENC_UTF8; }

// Writes at most budget units of source's text, in destination form tag,
// at out and returns the units written (no terminator). Only as much of the
// source is looked at as budget units can take.
size_t transcodeInto(uint32_t tag, const XML_STRING &source, void *out, size_t budget) noexcept {
  const void *data = source.Data;
  if (!data || !kx::hasTextForm(source.Encoding)) return 0;
  const auto *bytes = static_cast<const char *>(data);
  const auto *wide = static_cast<const wchar_t *>(data);
  if (isBytes(tag) && isBytes(source.Encoding)) {
    const size_t n = strnlen(bytes, budget);
    memmove(out, bytes, n);
    return n;
  }
  if (tag == XML_ENC_WCHAR) {
    switch (source.Encoding) {
      case XML_ENC_WCHAR: {
        const size_t n = wcsnlen(wide, budget);
        memmove(out, wide, n * sizeof(wchar_t));
        return n;
      }
      case XML_ENC_CHAR8:
        return kx::fillUpTo(tag, kx::char8Span(bytes, strnlen(bytes, budget)), out, budget);
      default: {
        // budget characters take at most six bytes each.
        const size_t window = budget < kUnbounded / 6 ? budget * 6 : kUnbounded;
        return kx::fillUpTo(tag, kx::utf8Span(bytes, strnlen(bytes, window)), out, budget);
      }
    }
  }
  // A wchar_t source into a byte form: every character takes a unit or more.
  return kx::fillUpTo(tag, kx::wideSpan(wide, wcsnlen(wide, budget)), out, budget);
}

void terminate(const XML_STRING &s, size_t at) noexcept {
  if (s.Encoding == XML_ENC_WCHAR)
    static_cast<wchar_t *>(s.Data)[at] = 0;
  else
    static_cast<char *>(s.Data)[at] = 0;
}

bool writable(const XML_STRING *destination, const XML_STRING *source) noexcept {
  return destination && source && destination->Data && kx::hasTextForm(destination->Encoding);
}

}  // namespace

// Byte forms: strlcat with Size the whole size of the destination's block.
// wchar_t: the whole source is appended, Size is not used.
extern "C" XML_STRING *xmlstrcat(XML_STRING *Destination, uint64_t Size,
                                 const XML_STRING *Source) noexcept {
  if (!writable(Destination, Source)) return Destination;
  const XML_STRING &d = *Destination;
  if (d.Encoding == XML_ENC_WCHAR) {
    const size_t kept = kx::unitsAt(d.Data, d.Encoding);
    terminate(d, kept + transcodeInto(d.Encoding, *Source, static_cast<wchar_t *>(d.Data) + kept,
                                      kUnbounded));
    return Destination;
  }
  auto *text = static_cast<char *>(d.Data);
  if (isBytes(Source->Encoding) && Source->Data) {
    kx::boundedAppend(text, static_cast<const char *>(Source->Data), Size);
    return Destination;
  }
  const size_t kept = strnlen(text, Size);
  if (kept == Size) return Destination;
  terminate(d, kept + transcodeInto(d.Encoding, *Source, text + kept, Size - kept - 1));
  return Destination;
}

// strncpy in the destination's units: at most Count units, the rest of the
// first Count units zeroed, no terminator when the source fills them.
extern "C" uint64_t xmlstrncpy(XML_STRING *Destination, uint64_t /*Capacity*/,
                               const XML_STRING *Source, uint64_t Count) noexcept {
  if (!writable(Destination, Source)) return 0;
  const XML_STRING &d = *Destination;
  const size_t width = kx::unitSize(d.Encoding);
  auto *out = static_cast<unsigned char *>(d.Data);
  const size_t written = transcodeInto(d.Encoding, *Source, out, Count);
  memset(out + written * width, 0, (Count - written) * width);
  return 0;
}

// strncat in the destination's units: at most Count units, then a terminator.
extern "C" XML_STRING *xmlstrncat(XML_STRING *Destination, uint64_t /*Capacity*/,
                                  const XML_STRING *Source, uint64_t Count) noexcept {
  if (!writable(Destination, Source)) return Destination;
  const XML_STRING &d = *Destination;
  const size_t kept = kx::unitsAt(d.Data, d.Encoding);
  auto *out = static_cast<unsigned char *>(d.Data) + kept * kx::unitSize(d.Encoding);
  terminate(d, kept + transcodeInto(d.Encoding, *Source, out, Count));
  return Destination;
}
