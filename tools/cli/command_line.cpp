/*
 * Turns the command line into a Request, or ends in usageError when the words do not fit together.
 * parseCommandLine first walks all of argv, setting fields for options and collecting the other
 * words, and only then looks up the command and checks the options against it, so options may
 * stand before or after the command. The single edit commands become one EditAction each and so
 * share the action list with edit. The command table and the help text also feed completionWords,
 * which reads operands and options out of the help's layout.
 */
#include "cli/command_line.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "KestXMLDrv.h"
#include "host/failure.hpp"
#include "read/document.hpp"
#include "xmlchars/xml_chars.hpp"

namespace kx::tool {

namespace {

// The operand counts leave out the command and its FILE: get FILE EXPR has one operand, get FILE
// NAME ATTR has two.
struct CommandSyntax {
  std::string_view name;
  Command command;
  std::size_t minOperands, maxOperands;
};

// Serves the lookup by name, the lookup by Command and the completion listing, which keeps this
// order. A command without a row here cannot be given, and commandName answers "?" for it.
constexpr std::array kCommands = {
    CommandSyntax{"format", Command::Format, 0, 0},
    CommandSyntax{"compact", Command::Compact, 0, 0},
    CommandSyntax{"dump", Command::Dump, 0, 0},
    CommandSyntax{"get", Command::Get, 1, 2},
    CommandSyntax{"comment", Command::Comment, 1, 2},
    CommandSyntax{"convert", Command::Convert, 0, 0},
    CommandSyntax{"set", Command::Set, 2, 2},
    CommandSyntax{"add", Command::Add, 2, 3},
    CommandSyntax{"delete", Command::Delete, 1, 1},
    CommandSyntax{"rename", Command::Rename, 2, 2},
    CommandSyntax{"edit", Command::Edit, 0, 0},
    CommandSyntax{"list", Command::List, 0, 0},
    CommandSyntax{"check", Command::Check, 0, 0},
};

// auto first: --to takes the others only.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 4> kEncodings = {{
    {"auto", kAutoEncoding},
    {"char8", XML_ENC_CHAR8},
    {"utf8", XML_ENC_UTF8},
    {"wchar", XML_ENC_WCHAR},
}};

std::uint32_t encodingFromName(std::string_view option, std::string_view name, bool allowAuto) {
  for (auto [spelling, tag] : kEncodings) {
    // Where auto is not allowed, its row is passed over and the word ends in the error like an
    // unknown name.
    if (spelling == name && (allowAuto || tag != kAutoEncoding)) return tag;
  }
  // The function has no value to return after this and relies on usageError not coming back.
  usageError(std::string(option) + " takes " + (allowAuto ? "auto, " : "") +
             "char8, utf8 or wchar, not '" + std::string(name) + "'");
}

// A size in bytes, with an optional K, M or G (powers of 1024).
std::uint64_t sizeFromText(std::string_view option, std::string_view text) {
  std::uint64_t value = 0;
  // from_chars stops at the first character that is no digit, and the rest is the unit: "512K"
  // gives 512 and "K", a shift of 10, and so 524288. A sign is refused, since the value is
  // unsigned.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
  int shift = unit.empty()                 ? 0
              : unit == "K" || unit == "k" ? 10
              : unit == "M"                ? 20
              : unit == "G"                ? 30
                                           : -1;
  // The negative shift of an unknown unit must be caught before value is compared, because
  // shifting by it is undefined. The comparison refuses what would overflow: with G the largest
  // number accepted is 17179869183.
  if (error != std::errc() || end == text.data() || shift < 0 || value > (UINT64_MAX >> shift)) {
    usageError(std::string(option) + " takes a size such as 1048576, 512K, 64M or 2G, not '" +
               std::string(text) + "'");
  }
  return value << shift;
}

// The reference points into the constant table, so it stays valid for the whole run. Names must
// match exactly, case included.
const CommandSyntax &commandFromName(std::string_view name) {
  for (const auto &syntax : kCommands) {
    if (syntax.name == name) return syntax;
  }
  usageError("unknown command '" + std::string(name) + "'");
}

// Walks argv, handing out option values given as "--opt VALUE" or "--opt=VALUE".
class Arguments {
 public:
  Arguments(int argc, char **argv) : argc_(argc), argv_(argv) {}
  bool more() const { return next_ < argc_; }
  // Call it only while more() is true. The view points into argv, so it remains good after the
  // Arguments object is gone.
  std::string_view take() { return argv_[next_++]; }
  // A value given with '=' wins, even an empty one. Otherwise the next word is taken whatever it
  // begins with, so "-o -" yields "-" and not an option.
  std::string_view value(std::string_view option, std::optional<std::string_view> inline_) {
    if (inline_) return *inline_;
    if (!more()) usageError(std::string(option) + " needs a value");
    return take();
  }

 private:
  int argc_;
  char **argv_;
  // Starts after the program's own name.
  int next_ = 1;
};

// The actions of edit, by option, with the count of values each takes.
struct ActionSyntax {
  std::string_view option;
  ActionKind kind;
  // An exact count: edit's --add must be given its TEXT, where the add command may leave it out.
  std::size_t values;
};
// parseCommandLine indexes this table by the number of an ActionKind when it reports an action
// outside edit, so the rows must stand in the order of the enumerators.
constexpr std::array kActions = {
    ActionSyntax{"--set", ActionKind::Set, 2},
    ActionSyntax{"--add", ActionKind::Add, 3},
    ActionSyntax{"--delete", ActionKind::Delete, 1},
    ActionSyntax{"--comment", ActionKind::Comment, 2},
    ActionSyntax{"--rename", ActionKind::Rename, 2},
};

// An action from its values in command-line order: PATH, then VALUE or
// NAME, then TEXT (add, and comment's TEXT in the place of VALUE).
EditAction actionOf(ActionKind kind, const std::vector<std::string> &values) {
  // Needs at least a path, which the operand minimums and the value counts of kActions ensure. For
  // add, the values //a, b, t become path //a, value b and text t; for comment, the values //a, t
  // become path //a and text t, with value left alone.
  EditAction action;
  action.kind = kind;
  action.path = values.at(0);
  if (kind == ActionKind::Comment) {
    if (values.size() > 1) action.text = values[1];
  } else if (values.size() > 1) {
    action.value = values[1];
    if (values.size() > 2) action.text = values[2];
  }
  return action;
}

// Gives nothing for edit, whose actions come from its options, and nothing for commands that
// change no document.
std::optional<ActionKind> oneAction(Command command) {
  switch (command) {
    case Command::Set:
      return ActionKind::Set;
    case Command::Add:
      return ActionKind::Add;
    case Command::Delete:
      return ActionKind::Delete;
    case Command::Comment:
      return ActionKind::Comment;
    case Command::Rename:
      return ActionKind::Rename;
    default:
      return std::nullopt;
  }
}

// The option spelling of a reading: "auto", "char8", "utf8" or "wchar".
const char *encodingName(std::uint32_t tag) {
  for (auto [spelling, value] : kEncodings) {
    // data() ends in a NUL here because the spellings are string literals.
    if (value == tag) return spelling.data();
  }
  return "?";
}

}  // namespace

// Asks whether oneAction gave a kind at all, not which one, so a kind numbered zero counts too.
bool editsTheDocument(Command command) { return oneAction(command) || command == Command::Edit; }

std::string_view commandName(Command command) {
  for (const auto &syntax : kCommands) {
    if (syntax.command == command) return syntax.name;
  }
  return "?";
}

// Decides where -i is accepted: dump, get, list and check produce something other than the
// document and must not overwrite it.
bool writesTheDocument(Command command) {
  return editsTheDocument(command) || command == Command::Format || command == Command::Compact ||
         command == Command::Convert;
}

// The layout is also data for completionWords. A command or option line begins with exactly two
// spaces, then its words, then a description set off by two spaces or begun with a word containing
// lower case. Continuation lines are indented deeper, and a line that breaks this changes the
// completion listing.
const char *usageText() {
  return "usage: kestxml [options] COMMAND FILE [ARGS]\n"
         "\n"
         "commands:\n"
         "  format FILE               write the document indented, one element per line\n"
         "  compact FILE              write the document without white space between elements\n"
         "  dump FILE                 print the parsed tree as a labelled listing\n"
         "  get FILE EXPR             print what the XPath expression gives: each node of\n"
         "                            a node-set on a line (an element as compact XML,\n"
         "                            an attribute's value, a text), or its string,\n"
         "                            number or boolean; get FILE NAME ATTR is //NAME/@ATTR\n"
         "  set FILE PATH VALUE       set the attribute (PATH ends in @NAME) or the text\n"
         "                            of every element PATH selects\n"
         "  add FILE PATH NAME [TEXT] add an element NAME as the last child of each match\n"
         "                            (--before PATH, --after PATH: beside that sibling)\n"
         "  delete FILE PATH          delete the matched elements (not the root) or\n"
         "                            attributes\n"
         "  rename FILE PATH NAME     give the matched elements the name NAME\n"
         "  edit FILE ACTION...       several edits in order, all or none: --set PATH VALUE,\n"
         "                            --add PATH NAME TEXT, --delete PATH, --comment PATH\n"
         "                            TEXT, --rename PATH NAME (TEXT may be '')\n"
         "  list FILE                 print the path of every element\n"
         "  check FILE                exit 0 if the document is well-formed XML 1.0, else\n"
         "                            exit 1 with the first error and the rule it breaks;\n"
         "                            --lenient: only whether it can be read back whole\n"
         "  comment FILE PATH [TEXT]  comment out the matches (never the root)\n"
         "  convert FILE --to ENC     re-encode the tree and write it indented in ENC\n"
         "\n"
         "Edits change only the bytes they name: comments, DOCTYPE, layout, quotes and\n"
         "the file's encoding stay as they are, and the new text is read back before it\n"
         "is written.\n"
         "\n"
         "expressions (get): XPath 1.0, from the document node (NAME is the root\n"
         "  element named NAME, //NAME any element so named)\n"
         "paths (the edits): /a/b, //b, *, [n], [last()], [@a], [@a='v'], and a last\n"
         "  step @a or text(); a path that does not begin with '/' is looked for\n"
         "  anywhere (NAME is //NAME)\n"
         "\n"
         "options:\n"
         "  --encoding ENC   auto (default): read the file in its own encoding, found\n"
         "                   from its byte-order mark or XML declaration, and write\n"
         "                   UTF-8; char8, utf8, wchar: parse the bytes as that text\n"
         "  --to ENC         target encoding of convert\n"
         "  --v1             work through the version-1 (8-bit) record\n"
         "  -o, --output OUT write to OUT: a file is replaced whole, never left half\n"
         "                   written (through a symlink, its target); a device or FIFO\n"
         "                   is written directly\n"
         "  -i, --in-place   write the document back to FILE, the same way as a file OUT\n"
         "  --text           get: print string-values, references decoded (default raw);\n"
         "                   an edit: take its values as plain text: '&', '<' and quotes\n"
         "                   are written as references\n"
         "  --rewrite        write an edited document whole, indented as format writes it\n"
         "  --compact        write an edited document whole and compact (as --rewrite)\n"
         "  --force          replace an output file whose mode denies writing to it\n"
         "  --lossy          write what cannot be written as it stands anyway (a\n"
         "                   character above U+00FF in 8-bit output as '?'), and name it\n"
         "  --max-output SIZE  refuse indented text larger than SIZE (default 1G)\n"
         "  --strict         refuse a document that is not well-formed XML (exit 1)\n"
         "  --library FILE   load this libKestXMLDrv.so instead of the installed one\n"
         "  -N PREFIX=URI    bind PREFIX in expressions (the root element's default\n"
         "                   namespace is bound to _ unless -N binds it)\n"
         "  --var NAME VALUE bind $NAME in expressions to the string VALUE\n"
         "  -0, --null       get: end each item with a NUL byte rather than a line end\n"
         "  -h, --help       show this text\n"
         "  --version        show the version\n"
         "  --               end of the options: a FILE or TEXT after it may begin with '-'\n"
         "\n"
         "FILE may be '-' for standard input, OUT '-' for standard output. Wide (wchar)\n"
         "output is written as UTF-8 to standard output and as UTF-32LE with a\n"
         "byte-order mark to OUT. A document that would be written back damaged (a NUL\n"
         "character, an element without its end tag, an element after the root) is\n"
         "refused; the comments, DOCTYPE and processing instructions the tree does not\n"
         "hold are named on standard error.\n"
         "Exit status: 0 success, 1 document or library error, 2 usage error.\n";
}

namespace {

bool hasLowerCase(std::string_view word) {
  return std::any_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The words of a usage line's syntax, "  get FILE PATH [ATTR]   print ...":
// its name, then the words up to the description, which begins after two
// spaces or at the first word in lower case that is no option.
std::vector<std::string_view> syntaxWords(std::string_view line) {
  std::vector<std::string_view> words;
  // A third space marks a continuation line or a description, which has no syntax to give.
  if (!line.starts_with("  ") || line.size() < 3 || line[2] == ' ') return words;
  line.remove_prefix(2);
  // Without a double space the whole line is kept, and the test for lower case in the loop has to
  // find the end.
  line = line.substr(0, line.find("  "));
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    std::string_view word = line.substr(0, space);
    line = space == line.npos ? std::string_view() : line.substr(space + 1);
    // The first word is exempt because command names are in lower case themselves. The line "-o,
    // --output OUT write to OUT" stops at "write" and gives -o, --output and OUT, the comma
    // removed below.
    if (!words.empty() && !word.starts_with('-') && hasLowerCase(word)) break;
    if (word.ends_with(',')) word.remove_suffix(1);
    words.push_back(word);
  }
  return words;
}

}  // namespace

// Writes one line per item: "command format FILE", "option -o OUT", "option --output OUT" or
// "value --to char8 utf8 wchar". The words are views into the usage text and the tables, which are
// static.
std::string completionWords() {
  std::string listing;
  auto line = [&](std::string_view kind, const std::vector<std::string_view> &words) {
    listing += kind;
    for (const auto word : words) (listing += ' ') += word;
    listing += '\n';
  };
  const std::string_view usage = usageText();
  std::vector<std::vector<std::string_view>> lines;
  for (std::size_t at = 0; at < usage.size();) {
    // A last line without a line end makes find return npos; min turns that into the end of the
    // text.
    const std::size_t end = std::min(usage.find('\n', at), usage.size());
    lines.push_back(syntaxWords(usage.substr(at, end - at)));
    at = end + 1;
  }
  for (const auto &syntax : kCommands) {
    std::vector<std::string_view> words = {syntax.name};
    // The first line that begins with the name is used, so the command list must come before other
    // text that could begin the same way. A command with no such line is still listed, by name
    // alone.
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const auto &words) {
      return !words.empty() && words[0] == syntax.name;
    });
    // The operands only: an option the synopsis names is listed as an option.
    for (std::size_t i = 1; found != lines.end() && i < found->size(); ++i) {
      // The synopsis "convert FILE --to ENC" is listed as "command convert FILE".
      if ((*found)[i].starts_with('-')) break;
      words.push_back((*found)[i]);
    }
    line("command", words);
  }
  for (const auto &words : lines) {
    if (words.empty() || !words[0].starts_with('-') || words[0] == "--") continue;
    // Words before the first one without a dash are spellings of the same option, and the rest are
    // its values; each spelling gets a line of its own with all the values.
    const auto values = std::find_if(words.begin(), words.end(),
                                     [](std::string_view word) { return !word.starts_with('-'); });
    for (auto name = words.begin(); name != values; ++name) {
      std::vector<std::string_view> option = {*name};
      option.insert(option.end(), values, words.end());
      line("option", option);
    }
  }
  // --to names a target, which auto is not.
  for (const std::string_view option : {"--encoding", "--to"}) {
    std::vector<std::string_view> words = {option};
    for (const auto &[spelling, tag] : kEncodings) {
      if (tag != kAutoEncoding || option == "--encoding") words.push_back(spelling);
    }
    line("value", words);
  }
  return listing;
}

Parsed parseCommandLine(int argc, char **argv) {
  Parsed parsed;
  Request &request = parsed.request;
  Arguments args(argc, argv);
  std::vector<std::string_view> words;
  bool encodingGiven = false, optionsEnded = false;
  // Held until the command is known, since these options may come before it.
  std::optional<std::string> before, after;  // for add, or the --add before them
  while (args.more()) {
    std::string_view word = args.take();
    // A lone "-" is a file name for a standard stream, and after "--" every word is an operand
    // even with a dash in front.
    if (optionsEnded || word == "-" || !word.starts_with("-")) {
      words.push_back(word);
      continue;
    }
    std::optional<std::string_view> inline_;
    // Only long options are split, at the first '=': "--library=a=b" gives "a=b". The short "-o=x"
    // stays whole and is reported as unknown.
    if (const auto equals = word.find('='); word.starts_with("--") && equals != word.npos) {
      inline_ = word.substr(equals + 1);
      word = word.substr(0, equals);
    }
    // Makes a flag such as "--v1=1" an error, so that the value is not silently dropped.
    auto noValue = [&] {
      if (inline_) usageError(std::string(word) + " takes no value");
    };
    if (word == "--") {
      noValue();
      optionsEnded = true;
    } else if (word == "-h" || word == "--help") {
      noValue();
      parsed.action = Action::Help;
    } else if (word == "--version") {
      noValue();
      // Does not replace an action already chosen, so --help wins over --version in either order.
      if (parsed.action == Action::Run) parsed.action = Action::Version;
    } else if (word == "--complete-words") {
      noValue();
      parsed.action = Action::CompleteWords;
    } else if (word == "--v1") {
      noValue();
      request.version1 = true;
    } else if (word == "--encoding") {
      request.encoding = encodingFromName(word, args.value(word, inline_), true);
      // Remembers that the user chose the encoding, auto included; the version-1 rules at the end
      // refuse a choice but override the default without a word.
      encodingGiven = true;
    } else if (word == "--to") {
      request.target = encodingFromName(word, args.value(word, inline_), false);
    } else if (word == "--max-output") {
      request.maxOutput = sizeFromText(word, args.value(word, inline_));
    } else if (word == "-o" || word == "--output") {
      request.output = std::string(args.value(word, inline_));
      if (request.output->empty()) usageError(std::string(word) + " needs a file name");
    } else if (word == "-i" || word == "--in-place") {
      noValue();
      request.inPlace = true;
    } else if (word == "--compact") {
      noValue();
      request.compact = true;
    } else if (word == "--force") {
      noValue();
      request.force = true;
    } else if (word == "--lossy") {
      noValue();
      request.lossy = true;
    } else if (word == "--lenient") {
      noValue();
      request.lenient = true;
    } else if (word == "--strict") {
      noValue();
      request.strict = true;
    } else if (word == "--library") {
      request.library = std::string(args.value(word, inline_));
    } else if (word == "--text") {
      noValue();
      request.plainText = true;
    } else if (word == "--rewrite") {
      noValue();
      request.rewrite = true;
    } else if (word == "--lossy") {
      noValue();
      request.lossy = true;
    } else if (word == "--before" || word == "--after") {
      const std::string sibling(args.value(word, inline_));
      const bool isBefore = word == "--before";
      // With an action already listed, the sibling goes to the latest one, which must be an --add
      // that has none yet. Otherwise it is kept for the add command. So in "edit F --add //a b ''
      // --before //c" the path //c belongs to that --add.
      if (!request.actions.empty()) {
        EditAction &last = request.actions.back();
        if (last.kind != ActionKind::Add || last.before || last.after)
          usageError(std::string(word) + " belongs to the --add before it");
        (isBefore ? last.before : last.after) = sibling;
      } else {
        if (before || after) usageError("give one of --before and --after");
        (isBefore ? before : after) = sibling;
      }
    } else if (const auto action = std::find_if(kActions.begin(), kActions.end(),
                                                [&](const auto &a) { return a.option == word; });
               action != kActions.end()) {
      // An action may take up to three values, and '=' could carry only one.
      if (inline_) usageError(std::string(word) + " takes its values as separate words");
      std::vector<std::string> values;
      // The values are taken without looking at them, so one that begins with '-' or spells an
      // option is still a value.
      for (std::size_t i = 0; i < action->values; ++i) {
        if (!args.more())
          usageError(std::string(word) + " needs " + std::to_string(action->values) + " values");
        values.emplace_back(args.take());
      }
      request.actions.push_back(actionOf(action->kind, values));
    } else if (word == "-0" || word == "--null") {
      noValue();
      request.nulSeparated = true;
    } else if (word == "-N") {
      const std::string_view binding = args.value(word, inline_);
      // The first '=' ends the prefix, so the URI may contain more of them. Nothing after it is
      // accepted as an empty URI.
      const std::size_t equals = binding.find('=');
      const std::string_view prefix = binding.substr(0, equals);
      if (equals == binding.npos || !xml::isNCName(prefix))
        usageError("-N takes PREFIX=URI with a prefix that is a name without ':', not '" +
                   std::string(binding) + "'");
      request.namespaces.emplace_back(prefix, binding.substr(equals + 1));
    } else if (word == "--var") {
      const std::string_view name = args.value(word, inline_);
      if (!xml::isQName(name))
        usageError("--var takes NAME VALUE with a name as XPath writes one, not '" +
                   std::string(name) + "'");
      // The name may come with '=' or as the next word, but the value is always a separate word:
      // "--var x 5" and "--var=x 5" mean the same.
      if (!args.more()) usageError("--var " + std::string(name) + " needs a value");
      request.variables.emplace_back(name, args.take());
    } else {
      usageError("unknown option '" + std::string(word) + "'");
    }
  }
  // Help, version and the completion words need no command or FILE, so they leave before those are
  // demanded. Mistakes in the options have already been reported by then.
  if (parsed.action != Action::Run) return parsed;

  if (words.empty()) usageError("no command given");
  const CommandSyntax &syntax = commandFromName(words[0]);
  request.command = syntax.command;
  if (words.size() < 2) usageError(std::string(syntax.name) + " needs a FILE");
  request.file = words[1];
  // The command and FILE do not count: "get a.xml NAME ATTR" has four words and two operands.
  const std::size_t operands = words.size() - 2;
  if (operands < syntax.minOperands || operands > syntax.maxOperands) {
    usageError("wrong number of arguments for " + std::string(syntax.name));
  }
  request.operands.assign(words.begin() + 2, words.end());

  const std::string name(syntax.name);
  if (syntax.command == Command::Edit) {
    if (request.actions.empty())
      usageError("edit needs at least one action: --set, --add, --delete, --comment or --rename");
  } else if (!request.actions.empty()) {
    // Names the first action's option in the message by using its kind as an index into kActions.
    usageError(std::string(kActions[static_cast<std::size_t>(request.actions[0].kind)].option) +
               " belongs to edit");
  }
  // The list is empty at this point, because actions given as options were refused above for every
  // command but edit. A single edit command therefore ends up with exactly one action, carrying
  // the sibling that was held back.
  if (const auto kind = oneAction(syntax.command)) {
    request.actions.push_back(actionOf(*kind, request.operands));
    request.actions.back().before = before;
    request.actions.back().after = after;
  }
  if ((before || after) && syntax.command != Command::Add)
    usageError("--before and --after belong to add");
  if (request.plainText && syntax.command != Command::Get && syntax.command != Command::Set &&
      syntax.command != Command::Add && syntax.command != Command::Edit)
    usageError("--text belongs to get, set, add and edit");
  // Compact output exists only for a document written whole. The checks below look at compact
  // before rewrite, so that a misplaced --compact is reported under its own name.
  if (request.compact) request.rewrite = true;
  if (request.inPlace) {
    if (!writesTheDocument(syntax.command))
      usageError("-i writes the document back; " + name + " does not write it");
    // Must come before the assignment below, which fills output and would make every -i look like
    // a conflict.
    if (request.output) usageError("-i and -o both name the output: give one");
    if (request.file == "-") usageError("-i cannot write back to standard input");
    // From here on in-place writing is an output like that of -o, with the input's own name.
    request.output = request.file;
  }
  if (syntax.command == Command::Check && request.output) {
    usageError("check writes nothing; -o does not apply");
  }
  if (request.lenient && syntax.command != Command::Check) usageError("--lenient belongs to check");
  // A stream can be read only once, so the second reading that --strict makes needs a real file.
  if (request.strict && (syntax.command == Command::Check || request.file == "-")) {
    usageError(syntax.command == Command::Check
                   ? "check is strict already (--lenient asks the library only)"
                   : "--strict reads the file twice and cannot take standard input");
  }
  if (request.compact && !editsTheDocument(syntax.command)) {
    usageError(
        "--compact belongs to the edits (the compact command writes any document "
        "compact)");
  }
  // Read as a tag (the file's bytes as they are), an edit writes the tree
  // in that encoding, as before: the file's own characters are not known.
  if (editsTheDocument(syntax.command) &&
      (request.encoding == XML_ENC_CHAR8 || request.encoding == XML_ENC_UTF8))
    request.rewrite = true;
  if (request.rewrite && !editsTheDocument(syntax.command))
    usageError("--rewrite belongs to the edits (format, compact and convert write the whole tree)");
  // Of the edits only comment may be combined with --v1.
  if (editsTheDocument(syntax.command) && request.version1 && syntax.command != Command::Comment) {
    usageError(name + " edits through the version-2 record, not --v1");
  }
  if (request.nulSeparated && syntax.command != Command::Get) usageError("-0 belongs to get");
  if (syntax.command == Command::Convert && !request.target) usageError("convert needs --to ENC");
  if (syntax.command != Command::Convert && request.target) usageError("--to belongs to convert");
  // The version-2 record has no printer, so dump always goes through the
  // version-1 record, which works on 8-bit text and cannot re-encode a tree.
  if (syntax.command == Command::Dump) request.version1 = true;
  if (request.version1) {
    const char *why = syntax.command == Command::Dump
                          ? "dump works through the version-1 record, which reads 8-bit text"
                          : "the version-1 record reads 8-bit text";
    if (syntax.command == Command::Convert)
      usageError("convert needs the version-2 record, not --v1");
    // An untouched default becomes char8 without complaint, while any other explicit choice is
    // refused: "dump F" works, and "dump F --encoding utf8" is an error, as is "--encoding auto".
    if (encodingGiven && request.encoding != XML_ENC_CHAR8) {
      usageError(std::string(why) + "; --encoding " + encodingName(request.encoding) +
                 " does not apply");
    }
    request.encoding = XML_ENC_CHAR8;
  }
  return parsed;
}

}  // namespace kx::tool
