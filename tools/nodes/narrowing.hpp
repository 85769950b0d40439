// A tree about to be re-encoded as 8-bit text, where each character above
// U+00FF would become '?': the first such character, where it stands, and
// how many there are, so that the change is refused or named, never silent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "KestXMLDrv.h"

namespace kx::tool {

struct TreeNarrowing {
  char32_t first = 0;
  std::string shown;  // the character as UTF-8
  std::string place;  // "the text of /a/b[2]", "the name of ...", "the attribute @x of ..."
  std::size_t count = 0;
};

// Walks the tree (its siblings after root included) without recursion.
std::optional<TreeNarrowing> findTreeNarrowing(const XML_NODE2 *root);

// "U+65E5 '日'".
std::string describedCharacter(char32_t c, const std::string &shown);

}  // namespace kx::tool
