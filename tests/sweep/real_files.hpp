// The machine's real XML files the sweep edits, by a fixed choice: every
// *.xml file below the folders that hold them, and the *.conf files of the
// D-Bus and fontconfig folders (XML under another name). A folder the
// machine lacks is skipped; a file reached twice (a link) counts once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kx::sweep {

struct Folder {
  std::filesystem::path root;
  size_t found = 0;                          // files of the kind below root
  std::vector<std::filesystem::path> taken;  // at most the cap, spread evenly in name order
};

// The folders in the order they are searched (the specific ones before /etc,
// so /etc counts only what they do not hold), each with at most perFolder
// files taken.
std::vector<Folder> realXmlFiles(size_t perFolder);

}  // namespace kx::sweep
