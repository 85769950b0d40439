// The bash completion run as bash runs it on TAB: the script sourced, the
// function it registered for kestxml called with COMP_WORDS and COMP_CWORD
// set, and what it left in COMPREPLY, sorted.
#pragma once

#include "harness.hpp"

namespace kx::installed {

inline const char *kCompletionProgram = R"~(
script=$1 bindir=$2
cd "$3" || exit 2
shift 3
PATH=$bindir:$PATH
source "$script" || exit 3
binding=$(complete -p kestxml) || exit 4
function=${binding#*-F }
function=${function%% *}
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
"$function" kestxml "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)~";

// words: the command line up to the cursor, the word being completed last,
// split as bash splits it (at '=' and ':' too, so "--to=" is "--to", "=", "");
// the shell's current folder is folder.
inline std::vector<std::string> complete(const fs::path &script, const fs::path &bindir,
                                         const fs::path &folder,
                                         const std::vector<std::string> &words) {
  std::vector<std::string> argv = {"bash",       "--norc", "--noprofile", "-c",  kCompletionProgram,
                                   "completion", script,   bindir,        folder};
  argv.insert(argv.end(), words.begin(), words.end());
  const Result result = run(argv);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<std::string> replies;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) replies.push_back(line);
  }
  std::sort(replies.begin(), replies.end());
  return replies;
}

}  // namespace kx::installed
