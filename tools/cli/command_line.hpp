// What the user asked for, read from the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "edit/edit_action.hpp"

namespace kx::tool {

enum class Command {
  Format,
  Compact,
  Dump,
  Get,
  Comment,
  Convert,
  Set,
  Add,
  Delete,
  Rename,
  Edit,
  List,
  Check
};

struct Request {
  Command command = Command::Format;
  std::string file;                     // "-" is standard input
  std::vector<std::string> operands;    // PATH [ATTR], PATH VALUE, PATH NAME [TEXT], ...
  std::uint32_t encoding = 0;           // kAutoEncoding, or the tag the document is parsed with
  std::optional<std::uint32_t> target;  // convert --to
  bool version1 = false;
  std::optional<std::string> output;  // -o FILE, or FILE itself with -i
  bool inPlace = false;               // -i: the output is FILE
  bool compact = false;               // an edited document is written compact
  bool force = false;                 // --force: a read-only output file is replaced all the same
  bool lossy = false;    // --lossy: what cannot be written as it is is written anyway, and named
  bool lenient = false;  // check --lenient: only whether the library can read the document whole
  bool strict = false;   // --strict: a document that is not well-formed XML is refused
  std::vector<EditAction> actions;     // what an edit does, in order
  bool plainText = false;              // --text: values are plain text
  bool rewrite = false;                // --rewrite: an edit writes the whole tree
  std::optional<std::string> library;  // --library PATH
  // get: items ended by NUL rather than a line end (-0).
  bool nulSeparated = false;
  // -N prefix=uri and --var NAME VALUE, in the order given.
  std::vector<std::pair<std::string, std::string>> namespaces;
  std::vector<std::pair<std::string, std::string>> variables;
  std::uint64_t maxOutput = std::uint64_t{1} << 30;  // bytes of indented text at most
};

enum class Action { Run, Help, Version, CompleteWords };

struct Parsed {
  Action action = Action::Run;
  Request request;
};

// Throws a usage Failure for anything it does not understand.
Parsed parseCommandLine(int argc, char **argv);

const char *usageText();

// The command as it is spelt on the command line.
std::string_view commandName(Command command);

// For the shell completion: one line per command ("command NAME OPERAND..."),
// option ("option NAME VALUE...") and option with a fixed set of values
// ("value NAME WORD..."), read from the usage text and the tool's own tables,
// so that a new command or option is offered once the usage text names it.
std::string completionWords();

// The commands whose result is the whole document (which -i can put back),
// rather than a part of it or a listing.
bool writesTheDocument(Command command);

// The commands that edit the document: set, add, delete, comment, rename, edit.
bool editsTheDocument(Command command);

}  // namespace kx::tool
