// The two parsers read the same markup and differ only in these two rules:
// the first is the scanner's, the second the builder's and the matcher's.
#pragma once

namespace kx {

struct Dialect {
  bool commentsAreText;  // keep "<!--...-->" in the content, markers included
  bool nestSameName;  // an element ends at the end tag that balances it, not the first of its name
};

inline constexpr Dialect kVersion2Dialect{false, true};

}  // namespace kx
