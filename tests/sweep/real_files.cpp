/*
 * Walks a fixed list of system folders and gives, for each one that exists, how many XML files it
 * holds and an even sample of them. One set of resolved paths is shared by all the walks, so a
 * file belongs to the first folder that reaches it and the order of the roots decides the counts.
 * An error code ends a walk early or skips an entry.
 */
#include "real_files.hpp"

#include <algorithm>
#include <set>
#include <system_error>

namespace kx::sweep {

namespace fs = std::filesystem;

namespace {

bool isXmlFile(const fs::path &path) {
  const std::string name = path.filename().string(), full = path.string();
  auto endsWith = [&name](std::string_view end) {
    // A name that is nothing but the ending, such as ".xml", does not match.
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  if (endsWith(".xml")) return true;
  const bool configFolder = full.find("/dbus-1/") != std::string::npos ||
                            full.find("/fonts/") != std::string::npos ||
                            full.find("/fontconfig/") != std::string::npos;
  return configFolder && endsWith(".conf");
}

}  // namespace

std::vector<Folder> realXmlFiles(size_t perFolder) {
  static const char *const kRoots[] = {"/usr/share/xml",
                                       "/usr/share/dbus-1",
                                       "/usr/share/glib-2.0/schemas",
                                       "/usr/share/mime",
                                       "/etc/fonts",
                                       "/usr/share/fontconfig",
                                       "/etc"};
  std::set<fs::path> seen;
  std::vector<Folder> folders;
  for (const char *root : kRoots) {
    std::error_code error;
    if (!fs::is_directory(root, error)) continue;
    Folder folder{root, 0, {}};
    std::vector<fs::path> files;
    const auto options = fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(root, options, error), end; !error && it != end;
         it.increment(error)) {
      std::error_code unreadable;  // a dangling link: skipped, the walk goes on
      if (!isXmlFile(it->path()) || !fs::is_regular_file(it->path(), unreadable)) continue;
      const fs::path real = fs::canonical(it->path(), unreadable);
      if (!unreadable && seen.insert(real).second) files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the sample repeatable.
    std::sort(files.begin(), files.end());
    folder.found = files.size();
    const size_t take = perFolder ? std::min(perFolder, files.size()) : files.size();
    // With 10 files and take 4 the indexes are 0, 2, 5 and 7. An empty folder gives take 0, and
    // the loop never divides.
    for (size_t i = 0; i < take; ++i) folder.taken.push_back(files[i * files.size() / take]);
    folders.push_back(std::move(folder));
  }
  return folders;
}

}  // namespace kx::sweep
