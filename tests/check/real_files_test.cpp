// The machine's own XML files judged as xmllint judges them: the same
// verdict on every one. xmllint runs once over them all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check/file.hpp"

namespace {

namespace fs = std::filesystem;

// Gathers readable XML files from a few system folders and compares the checker's verdict on each
// with xmllint's. The paths go into a list that xargs feeds to xmllint, whose error log is then
// turned into a set of refused names. A file missing from that set counts as accepted, so the
// names in the log must match the listed paths exactly.
std::vector<std::string> xmlFiles() {
  std::vector<std::string> files;
  for (const char *folder :
       {"/etc", "/usr/share/xml", "/usr/share/mime", "/usr/share/glib-2.0/schemas",
        "/usr/share/dbus-1", "/usr/share/fontconfig"}) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) continue;
    for (fs::recursive_directory_iterator
             it(folder, fs::directory_options::skip_permission_denied, error),
         end;
         it != end; it.increment(error)) {
      if (error) break;
      const fs::path &path = it->path();
      const std::string extension = path.extension().string();
      // A .conf file is taken only when its path contains "fonts", as in /etc/fonts/fonts.conf,
      // since that extension alone does not mean XML.
      const bool fontconfig =
          extension == ".conf" && path.string().find("fonts") != std::string::npos;
      if (!it->is_regular_file(error) || !(extension == ".xml" || fontconfig)) continue;
      if (::access(path.c_str(), R_OK) == 0) files.push_back(path.string());
    }
  }
  return files;
}

TEST(RealFiles, SameVerdictAsXmllint) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  const std::vector<std::string> files = xmlFiles();
  if (files.empty()) GTEST_SKIP() << "no XML files on this machine";
  const fs::path list = fs::path(KESTXML_SCRATCH_DIR) / "real_files.txt";
  const fs::path errors = fs::path(KESTXML_SCRATCH_DIR) / "real_files.log";
  {
    // The inner block closes the stream, so the whole list is on disk before xargs reads it. Zero
    // bytes between names keep paths with blanks or quotes whole.
    std::ofstream out(list);
    for (const std::string &file : files) out << file << '\0';
  }
  const std::string command = "xargs -0 xmllint --noout --nonet < '" + list.string() + "' 2> '" +
                              errors.string() + "' > /dev/null";
  (void)std::system(command.c_str());
  // xmllint names the file first on each error line.
  std::set<std::string> refused;
  std::ifstream log(errors);
  for (std::string line; std::getline(log, line);) {
    const std::size_t mark = line.find(": parser error :");
    if (mark == std::string::npos) continue;
    // In "/etc/a.xml:3: parser error :" the mark is the colon after 3; searching back from just
    // before it finds the colon after the path, leaving "/etc/a.xml".
    refused.insert(line.substr(0, line.rfind(':', mark - 1)));
  }
  std::size_t agreed = 0;
  for (const std::string &file : files) {
    const auto fault = kx::tool::xmlcheck::checkFile(file, file);
    const bool theyRefuse = refused.count(file) > 0;
    if (fault.has_value() == theyRefuse) {
      ++agreed;
      continue;
    }
    ADD_FAILURE() << file << ": xmllint " << (theyRefuse ? "refuses" : "accepts") << ", check "
                  << (fault ? "refuses: " + *fault : "accepts");
  }
  std::printf("real files: %zu of %zu judged as xmllint judges them (%zu refused)\n", agreed,
              files.size(), refused.size());
}

}  // namespace
