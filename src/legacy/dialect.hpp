// The legacy dialect of the one engine: comments stay in the text, markers
// and all, and nothing inside one is a tag; an element ends at the first
// end tag of its name.
#pragma once

#include "parse/dialect.hpp"

namespace kx {

inline constexpr Dialect kLegacyDialect{true, false};

}  // namespace kx
