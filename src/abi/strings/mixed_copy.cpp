// Copying and appending one string into another. The destination's
// encoding sets the unit of every count and size; the source is read in
// its own encoding. Between the two byte encodings the bytes are copied as
// they are; between a byte encoding and wchar_t the characters are
// converted, and a bounded copy into UTF-8 stops before a character that
// would not fit whole. A source without text (no data, or an encoding that
// holds none) reads as the empty string; a destination without data is
// left alone.
#include <string.h>
#include <wchar.h>

#include "KestXMLDrv.h"
#include "text/bounded_append.hpp"
#include "text/encoders.hpp"
#include "text/encodings.hpp"

namespace {

constexpr size_t kUnbounded = static_cast<size_t>(-1);

// Writes at most budget units of source's text, in the destination's
// encoding, at out and returns the units written (no terminator). Only as
// much of the source is looked at as budget units can take.
size_t transcodeInto(uint32_t encoding, const XML_STRING &source, void *out,
                     size_t budget) noexcept {
  const void *data = source.Data;
  if (!data || !kx::isTextEncoding(source.Encoding)) return 0;
  if (kx::isByteEncoding(encoding) == kx::isByteEncoding(source.Encoding)) {
    // The same units on both sides: copied as they are.
    const size_t n = kx::unitsWithin(data, source.Encoding, budget);
    memmove(out, data, n * kx::unitSize(encoding));
    return n;
  }
  // Between bytes and wchar_t every character takes a unit or more, but
  // one takes up to six bytes of UTF-8.
  const size_t window = !kx::isUtf8Encoding(source.Encoding) ? budget
                        : budget < kUnbounded / 6            ? budget * 6
                                                             : kUnbounded;
  return kx::withSource(source.Encoding, data, kx::unitsWithin(data, source.Encoding, window),
                        [&](auto src) { return kx::fillUpTo(encoding, src, out, budget); });
}

void terminate(const XML_STRING &s, size_t at) noexcept { kx::terminateAt(s.Data, s.Encoding, at); }

bool writable(const XML_STRING *destination, const XML_STRING *source) noexcept {
  return destination && source && destination->Data && kx::isTextEncoding(destination->Encoding);
}

}  // namespace

// Byte encodings: strlcat with Size the whole size of the destination's block.
// wchar_t: the whole source is appended, Size is not used.
extern "C" XML_STRING *xmlstrcat(XML_STRING *Destination, uint64_t Size,
                                 const XML_STRING *Source) noexcept {
  if (!writable(Destination, Source)) return Destination;
  const XML_STRING &d = *Destination;
  if (kx::isWideEncoding(d.Encoding)) {
    const size_t kept = kx::unitsAt(d.Data, d.Encoding);
    terminate(d, kept + transcodeInto(d.Encoding, *Source, static_cast<wchar_t *>(d.Data) + kept,
                                      kUnbounded));
    return Destination;
  }
  auto *text = static_cast<char *>(d.Data);
  if (kx::isByteEncoding(Source->Encoding) && Source->Data) {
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
