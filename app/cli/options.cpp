// Argument parsing for fennick-cli: options may stand anywhere before "--";
// after it every argument is an operand, so operands may begin with '-'.
#include "app/cli/options.h"

#include <algorithm>

#include "engine/engine.h"

namespace {

// EXPRESSION and an optional TEXT.
constexpr std::size_t kMaxOperands = 2;

// A lone "-" and an empty argument count as operands: "-" has to reach CheckOperands as a TEXT,
// where it means standard input. "--" passes this test, so ParseArguments must look for it
// separately.
bool IsOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// Builds the result of a usage error: m_ok keeps its default false and m_options its defaults, so
// nothing parsed before the error reaches the caller.
CliParse Failure(const std::string& message) {
  CliParse parse;
  parse.m_error = message;
  return parse;
}

// --help outranks --version, which outranks --dump, whatever their order:
// asking for help never runs anything.
int Rank(CliMode mode) {
  switch (mode) {
    case CliMode::kHelp:
      return 3;
    case CliMode::kVersion:
      return 2;
    case CliMode::kDump:
      return 1;
    // kTryIt, the starting mode, ranks lowest, so each of the three modes above can replace it.
    default:
      return 0;
  }
}

// Moves only upwards in Rank: with "--help --dump" the mode goes to kHelp (3) and kDump (1) leaves
// it there, and "--dump --help" ends at kHelp too.
void RaiseMode(CliOptions& options, CliMode mode) {
  if (Rank(mode) > Rank(options.m_mode)) {
    options.m_mode = mode;
  }
}

// Takes the WHEN of --color=WHEN by exact spelling. For any other word it returns false and leaves
// m_color as it was; ParseArguments then words the error.
bool ApplyColor(const std::string& when, CliOptions& options) {
  if (when == "auto") {
    options.m_color = CliColor::kAuto;
  } else if (when == "always") {
    options.m_color = CliColor::kAlways;
  } else if (when == "never") {
    options.m_color = CliColor::kNever;
  } else {
    return false;
  }
  return true;
}

// The switches that take no value, each with the flag it sets.
bool* SwitchFlag(const std::string& option, CliOptions& options) {
  // The pointer leads into the caller's options, so it is good only as long as they are.
  // ApplyOption writes true through it at once, which makes a repeated switch harmless; there is
  // no way to switch one off again.
  if (option == "--spans")
    return &options.m_spans;
  if (option == "--all")
    return &options.m_all;
  // --count counts matches and sets m_count; the letter -c counts lines and sets m_count_lines.
  // The two differ in ConflictOf: --replace goes with -c but not with --count.
  if (option == "--count")
    return &options.m_count;
  if (option == "--lines")
    return &options.m_lines;
  if (option == "--why")
    return &options.m_why;
  if (option == "--json")
    return &options.m_json;
  if (option == "--stats")
    return &options.m_stats;
  if (option == "--show")
    return &options.m_show;
  if (option == "--matching")
    return &options.m_matching;
  // This and the --invert-match, --only-matching and --quiet flags below are the ones that
  // ApplyLetter sets for n, v, o and q, so both spellings must keep naming the same member.
  if (option == "--line-number")
    return &options.m_line_numbers;
  if (option == "--invert-match")
    return &options.m_invert;
  if (option == "--only-matching")
    return &options.m_only_matching;
  if (option == "--quiet")
    return &options.m_quiet;
  if (option == "--explain")
    return &options.m_explain;
  if (option == "--trace")
    return &options.m_trace;
  return nullptr;
}

// grep's one-letter switches, which may be bundled ("-nH"); false for a
// letter we do not know.
bool ApplyLetter(char letter, CliOptions& options) {
  switch (letter) {
    case 'n':
      options.m_line_numbers = true;
      return true;
    case 'c':
      options.m_count_lines = true;
      return true;
    case 'v':
      options.m_invert = true;
      return true;
    case 'o':
      options.m_only_matching = true;
      return true;
    case 'q':
      options.m_quiet = true;
      return true;
    // H and h write the same member, so the last one given wins: "-Hh" ends at kNever.
    case 'H':
      options.m_file_names = CliFileNames::kAlways;
      return true;
    case 'h':
      options.m_file_names = CliFileNames::kNever;
      return true;
    case 'i':
      // The bit is added, not assigned, so that --utf8 or --multiline given earlier stays in
      // force. A separate "-i" is caught by SearchOptionBit before it gets here; this case serves
      // bundles such as "-in".
      options.m_search_options |= RE_OPT_ICASE;
      return true;
    default:
      return false;
  }
}

// Reads an argument as a bundle of letters, all of which must be known. With "-nz" the n is
// already applied when z fails, but ParseArguments then drops these options and reports the whole
// argument as unknown. The letter f is not among them, so -f has to be an argument of its own.
bool ApplyLetters(const std::string& argument, CliOptions& options) {
  // A second '-' marks a long option. Without this test an unknown "--name" would be tried letter
  // by letter, and the size test keeps argument[1] within the string.
  if (argument.size() < 2 || argument[1] == '-') {
    return false;
  }
  for (std::size_t i = 1; i < argument.size(); ++i) {
    if (!ApplyLetter(argument[i], options)) {
      return false;
    }
  }
  return true;

}

// The search options' switches, each with its RE_OPT_* bit; 0 for none.
unsigned SearchOptionBit(const std::string& option) {
  // Only whole arguments are compared, so "-in" gives 0 here. ParseArguments uses the same answer
  // to decide whether the command line still asks for the workbench.
  if (option == "-i" || option == "--ignore-case")
    return RE_OPT_ICASE;
  if (option == "--utf8")
    return RE_OPT_UTF8;
  if (option == "--multiline")
    return RE_OPT_MULTILINE;
  return 0;
}

// Applies one option; false for one we do not know.
bool ApplyOption(const std::string& option, CliOptions& options) {
  // Switches and search bits are tried first, then the options with a value joined by '='. The
  // forms whose value is the next argument are handled in ParseArguments, since this function sees
  // one argument only.
  if (bool* flag = SwitchFlag(option, options)) {
    *flag = true;
  } else if (const unsigned bit = SearchOptionBit(option)) {
    options.m_search_options |= bit;
  } else if (option == "--color") {
    // A bare --color is the same as --color=auto, so it also undoes a --color=never given before
    // it.
    options.m_color = CliColor::kAuto;
  } else if (option.rfind("--color=", 0) == 0) {
    // 8 is the length of "--color=", so "--color=never" passes on "never". The offsets 10, 18 and
    // 12 below are likewise the lengths of their prefixes and must change with them.
    return ApplyColor(option.substr(8), options);
  } else if (option.rfind("--replace=", 0) == 0) {
    // The flag is kept beside the template because "--replace=" is valid and gives an empty one,
    // which deletes the matches. Only the first '=' separates: "--replace=a=b" has the template
    // "a=b".
    options.m_replace = true;
    options.m_replacement = option.substr(10);
  } else if (option.rfind("--expression-file=", 0) == 0) {
    options.m_expression_from_file = true;
    options.m_expression_file = option.substr(18);
  } else if (option.rfind("--text-file=", 0) == 0) {
    // Each --text-file adds a file and the order is kept, while a second --expression-file
    // replaces the first.
    options.m_text_files.push_back(option.substr(12));
  } else if (option == "--with-filename" || option == "--no-filename") {
    // The third character tells the two names apart: 'w' in --with-filename, 'n' in --no-filename.
    options.m_file_names = option[2] == 'w' ? CliFileNames::kAlways : CliFileNames::kNever;
  } else if (option == "--dump") {
    RaiseMode(options, CliMode::kDump);
  } else if (option == "--help") {
    RaiseMode(options, CliMode::kHelp);
  } else if (option == "--version") {
    RaiseMode(options, CliMode::kVersion);
  } else {
    return false;
  }
  return true;
}

// Options that ask for two different outputs at once.
std::string ConflictOf(const CliOptions& options) {
  // CheckOperands returns the first message found, so the order of the tests decides what the user
  // reads when several conflicts meet. Help, version and the workbench never get here.
  if (options.m_mode == CliMode::kDump && options.m_spans) {
    return "--dump and --spans do not go together";
  }
  if (options.m_explain && options.m_trace) {
    return "--explain and --trace do not go together";
  }
  const bool other_output = options.m_mode == CliMode::kDump || options.m_replace ||
                            options.m_spans || (WantsSearchReport(options) && !options.m_stats) ||
                            options.m_matching;
  if (options.m_explain && (other_output || options.m_stats)) {
    return "--explain takes no other output option";
  }
  if (options.m_trace && other_output) {
    return "--trace takes no other output option but --stats";
  }
  if (options.m_trace && options.m_text_files.size() > 1) {
    return "--trace follows one search: give one --text-file";
  }
  // --replace prints a text of its own, so options that print offsets, counts, JSON or marks
  // instead are refused. The -c switch is let through because it sets m_count_lines, not m_count.
  if (options.m_replace && (options.m_mode == CliMode::kDump || options.m_spans ||
                            options.m_count || options.m_json || options.m_show || options.m_why)) {
    return "--replace goes only with --lines, --all, --stats, --text-file and --matching (-n, -c, "
           "-v, -o, -q)";
  }
  if (options.m_mode == CliMode::kDump && WantsSearchReport(options)) {
    return "--dump takes no search option";
  }
  // Pairs that exclude each other; the first row with both sides set gives the message. With
  // --count, --show and --json together the second row answers, before the row for --show and
  // --json. A pair not listed is allowed here, such as --count with --json.
  const struct {
    bool first;
    bool second;
    const char* message;
  } pairs[] = {
      {options.m_count, options.m_spans, "--count and --spans do not go together"},
      {options.m_count, options.m_show, "--count and --show do not go together"},
      {options.m_count, options.m_why, "--count and --why do not go together"},
      {options.m_show, options.m_spans, "--show and --spans do not go together"},
      {options.m_show, options.m_json, "--show and --json do not go together"},
      {options.m_json, options.m_spans, "--json and --spans do not go together"},
  };
  for (const auto& pair : pairs) {
    if (pair.first && pair.second) {
      return pair.message;
    }
  }
  // The report options that --matching refuses, with their names for the message. --stats is not
  // among them, so "-n --stats" passes, while "-n --all" is refused in the name of --all.
  const struct {
    bool set;
    const char* name;
  } report_options[] = {{options.m_all, "--all"},   {options.m_count, "--count"},
                        {options.m_lines, "--lines"}, {options.m_spans, "--spans"},
                        {options.m_why, "--why"},   {options.m_json, "--json"},
                        {options.m_show, "--show"}};
  for (const auto& option : report_options) {
    // m_matching already covers -n, -c, -v, -o and -q, because ParseArguments folds them into it
    // before the operands are checked.
    if (options.m_matching && option.set) {
      return std::string(option.name) + " does not go with --matching (-n, -c, -v, -o, -q)";
    }
  }
  // Empty means no conflict; CheckOperands tests for just that, so no message may be empty.
  return "";
}

// Turns the loose operands into EXPRESSION and TEXT and makes the checks that need the whole
// command line. Both parameters are copies, so they can be edited here; the options go into the
// result only when every check has passed.
CliParse CheckOperands(CliOptions options, std::vector<std::string> operands) {
  if (options.m_expression_from_file) {
    // With the placeholder in front, index 0 is the expression and index 1 the TEXT in both forms
    // of the command: "-f FILE abc" gives two operands, as "EXPRESSION abc" does. The checks below
    // rely on this.
    operands.insert(operands.begin(), "");  // the file stands in for EXPRESSION
  }
  if (operands.empty()) {
    // -h means help in many programs but here sets kNever, so "fennick-cli -h" ends up without an
    // expression; the longer message points to --help.
    return Failure(options.m_file_names == CliFileNames::kNever
                       ? "no EXPRESSION given (-h is --no-filename, as in grep; the help is --help)"
                       : "no EXPRESSION given");
  }
  if (!options.m_text_files.empty() && operands.size() > 1) {
    return Failure("a TEXT and --text-file do not go together");
  }
  if (operands.size() > kMaxOperands) {
    // Index 2 is the first operand too many: for "a b c d" the message names 'c'. With -f the
    // placeholder counts as well, so "-f FILE b c" is also refused at 'c'.
    return Failure("too many arguments: '" + operands[kMaxOperands] + "' follows the TEXT");
  }
  if (options.m_mode == CliMode::kDump && operands.size() > 1) {
    return Failure("--dump takes an EXPRESSION and no TEXT");
  }
  if (options.m_explain && (operands.size() > 1 || !options.m_text_files.empty())) {
    return Failure("--explain takes an EXPRESSION and no TEXT");
  }
  const std::string conflict = ConflictOf(options);
  if (!conflict.empty()) {
    return Failure(conflict);
  }
  options.m_expression = operands[0];
  // Standard input is the text when no file is named and the TEXT is absent or "-". A "-" among
  // the --text-file values is not recorded here; it stays in m_text_files.
  options.m_text_from_stdin =
      options.m_text_files.empty() && (operands.size() < 2 || operands[1] == "-");
  // Standard input can be read through only once, so it cannot give both the expression and the
  // text. Both ways of asking for it as text are tested: the missing or "-" TEXT, and a "-" among
  // the text files.
  if (options.m_expression_from_file && options.m_expression_file == "-" &&
      (options.m_text_from_stdin ||
       std::find(options.m_text_files.begin(), options.m_text_files.end(), "-") !=
           options.m_text_files.end())) {
    return Failure("-f - reads the expression from standard input: give the TEXT or --text-file");
  }
  // m_text stays empty when the text comes from standard input or from files, so a reader must
  // look at m_text_from_stdin and m_text_files before using it.
  if (operands.size() > 1 && !options.m_text_from_stdin) {
    options.m_text = operands[1];
  }
  CliParse parse;
  parse.m_ok = true;
  parse.m_options = options;
  return parse;
}

}  // namespace

// --spans, --matching and --replace are left out on purpose of this test: they do not count as a
// search report, and ConflictOf tests them by their own flags where they matter.
bool WantsSearchReport(const CliOptions& options) {
  return options.m_all || options.m_count || options.m_lines || options.m_why || options.m_json ||
         options.m_stats || options.m_show;
}

// For example, --all alone gives true and --all --stats false, but --lines --stats gives true,
// since --lines decides before the exceptions are looked at.
bool Streams(const CliOptions& options) {
  return options.m_matching || options.m_lines ||
         ((options.m_all || options.m_count) && !options.m_why && !options.m_stats &&
          !options.m_show);
}

// Goes through the arguments once, setting options and collecting operands, then settles the mode.
// An unknown option or a missing value ends the parse at once, so "--help --bogus" is an error and
// not the help.
CliParse ParseArguments(const std::vector<std::string>& arguments) {
  CliOptions options;
  if (arguments.empty()) {
    options.m_mode = CliMode::kInteractive;
    CliParse parse;
    parse.m_ok = true;
    parse.m_options = options;
    return parse;
  }
  std::vector<std::string> operands;
  bool options_ended = false;
  // --color and the search options alone are the workbench, in that colour
  // and with those options.
  bool only_colour = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Once false this stays false: a single operand, "--" or other option rules out the workbench.
    // The test is by prefix, so "--colorful" passes it, but it is refused as unknown further down.
    only_colour = only_colour &&
                  (argument.rfind("--color", 0) == 0 || SearchOptionBit(argument) != 0);
    // The options_ended test comes first so that after "--" even a second "--" is an operand: "--
    // --" searches for the expression "--".
    if (options_ended || !IsOption(argument)) {
      operands.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "-f" || argument == "--expression-file") {
      if (i + 1 == arguments.size()) {
        return Failure(argument + " needs a FILE");
      }
      options.m_expression_from_file = true;
      // The next argument is taken as the value whatever it looks like, so "-f -" names standard
      // input and "-f -n" a file called "-n". Advancing i keeps the value from being read again as
      // an option or operand; --replace and --text-file below do the same.
      options.m_expression_file = arguments[++i];
    } else if (argument == "--replace") {
      if (i + 1 == arguments.size()) {
        return Failure("--replace needs a TEMPLATE");
      }
      options.m_replace = true;
      options.m_replacement = arguments[++i];
    } else if (argument == "--text-file") {
      if (i + 1 == arguments.size()) {
        return Failure(argument + " needs a FILE");
      }
      options.m_text_files.push_back(arguments[++i]);
    } else if (!ApplyOption(argument, options) && !ApplyLetters(argument, options)) {
      return Failure(argument.rfind("--color=", 0) == 0
                         ? "--color takes auto, always or never, not '" + argument.substr(8) + "'"
                         : "unknown option '" + argument + "'");
    }
  }
  // Any one of these switches turns the matching-lines mode on. This must come before
  // CheckOperands, whose conflict tests look at m_matching alone.
  options.m_matching = options.m_matching || options.m_line_numbers || options.m_count_lines ||
                       options.m_invert || options.m_only_matching || options.m_quiet;
  // "--color=never -i" opens the workbench with both settings kept in the options. A bundle such
  // as "-ii" does not, since SearchOptionBit knows only the separate "-i", and it ends with a
  // missing EXPRESSION.
  if (only_colour && options.m_mode == CliMode::kTryIt) {
    options.m_mode = CliMode::kInteractive;
  }
  // These modes need no expression, so they return before CheckOperands could ask for one.
  // Conflicts go unreported as well: "--help --count --spans" still gives the help.
  if (options.m_mode == CliMode::kHelp || options.m_mode == CliMode::kVersion ||
      options.m_mode == CliMode::kInteractive) {
    CliParse parse;
    parse.m_ok = true;
    parse.m_options = options;
    return parse;
  }
  return CheckOperands(options, operands);
}

// One string literal, printed as it stands, so a backslash in the help is written twice here.
// Nothing ties it to the parser: an option added to SwitchFlag, ApplyLetter, SearchOptionBit,
// ApplyOption or ParseArguments has to be described here by hand, and a changed rule in ConflictOf
// may need new wording too.
std::string UsageText() {
  return "Usage: fennick-cli [OPTION]... [--] EXPRESSION [TEXT]\n"
         "       fennick-cli [OPTION]... -f FILE [--] [TEXT]\n"
         "       fennick-cli [OPTION]... [--] EXPRESSION --text-file FILE...\n"
         "       fennick-cli --dump [--] EXPRESSION\n"
         "       fennick-cli --explain [--] EXPRESSION\n"
         "       fennick-cli --trace [--] EXPRESSION [TEXT | --text-file FILE]\n"
         "       fennick-cli [--color=WHEN]  (on a terminal: the interactive workbench)\n"
         "Prints the lines of one Try it: the whole match, then one line per group\n"
         "(\"-\" for a group that took no part), or \"No match\", or \"Regexp Error: \"\n"
         "and the message. Without TEXT, or with TEXT \"-\", the text is all of\n"
         "standard input, taken as bytes.\n"
         "  --spans    print each span as \"start end\" (-1 -1 when unset), not its text\n"
         "  --all      every match, left to right, none overlapping; each prints its\n"
         "             lines (or spans); the next search starts where a match ended,\n"
         "             one byte further after an empty one\n"
         "  --count    print only the number of matches that --all would find\n"
         "  --lines    each line of the text (split at line feeds) is its own sample;\n"
         "             every line printed starts with the line's number and ':'\n"
         "  --why      after \"No match\", lines starting \"Why: \" say why: the text lacks\n"
         "             what every match needs, no position can start a match, or how\n"
         "             far an attempt got, with the text and a caret under the byte\n"
         "             where a node failed; after a regexp error, the compiler's own\n"
         "             words and the expression with a caret where it stopped\n"
         "  --json     one JSON object a line for each result: {\"outcome\":\"match\",\n"
         "             \"spans\":[{\"start\":S,\"end\":E,\"text\":T},...]} (an unset group has\n"
         "             start and end -1 and text null), {\"outcome\":\"no match\"} or\n"
         "             {\"outcome\":\"error\",\"code\":C,\"message\":M,\"offset\":O,\n"
         "             \"detail\":D}; with --lines a \"line\" member first, with --count\n"
         "             {\"count\":N}, with --why the \"why\" members; well-formed UTF-8\n"
         "             is written as itself, a control byte as \\u00NN, and any other\n"
         "             byte 0xNN as the lone surrogate \\udcNN\n"
         "  -f FILE, --expression-file FILE\n"
         "             the expression is FILE's content (FILE \"-\": standard input), a\n"
         "             final line feed dropped\n"
         "  --stats    after the results, on standard error, what the searches did:\n"
         "             \"stats: \" lines of searches, attempts, steps, memo, deepest\n"
         "             backtrack and time; a warning when the memo had to step in\n"
         "  --show     print the text with every match marked, instead of result lines:\n"
         "             without colour [ ] around a match and ( ) around each group, the\n"
         "             text's own \\ [ ] ( ) written \\\\ \\[ \\] \\( \\); bytes that are not\n"
         "             printable written \\n \\t \\r or \\xNN; with --why, the why\n"
         "             lines follow a text without a match\n"
         "  --color=WHEN  colour the matches where the text is shown (--show, the\n"
         "             workbench): auto (on a terminal, unless NO_COLOR is set), always,\n"
         "             never\n"
         "  -i, --ignore-case\n"
         "             letters match either case: ASCII letters, and with --utf8 every\n"
         "             letter by Unicode's simple case folding\n"
         "  --utf8     the expression and the text are UTF-8: '.', [^...] and the\n"
         "             upper-case class escapes match one whole character (or one byte\n"
         "             that no valid sequence holds), [...] ranges are code points, a\n"
         "             quantifier repeats a whole character; \\w \\d \\s stay ASCII\n"
         "  --multiline\n"
         "             ^ also matches after every line feed, $ also before every one\n"
         "  --text-file FILE  the text is FILE (mapped where it can be; \"-\" is standard\n"
         "             input); repeat it for several files, which are searched in\n"
         "             parallel and printed in the order given, each result line\n"
         "             starting with the file's name and ':' (in --json a \"file\" member)\n"
         "  -H, --with-filename  start result lines with the file's name for one file too\n"
         "  -h, --no-filename    never start them with it (as in grep; help is --help)\n"
         "  --matching print the lines that hold a match, as grep does; each of the\n"
         "             following implies it:\n"
         "  -n, --line-number  start each printed line with its number and ':'\n"
         "  -c         print only how many lines would be printed\n"
         "  -v, --invert-match  the lines that hold no match instead\n"
         "  -o, --only-matching  each non-empty match of those lines on a line of its own\n"
         "  -q, --quiet  print nothing; stop at the first such line\n"
         "  --replace TEMPLATE\n"
         "             print the text with every match replaced by TEMPLATE, ended with\n"
         "             a line feed if it lacks one; with --lines each line is replaced on\n"
         "             its own and printed without its number. In TEMPLATE $0 to $99 and\n"
         "             ${N} are a group's text (0 the whole match; nothing for a group\n"
         "             that took no part), $$ is $, anything else is itself; any other\n"
         "             $, or a group the expression lacks, is an error (status 2).\n"
         "             Several files are printed one after another, as sed prints them,\n"
         "             without their names unless -H; with --matching (or its switches)\n"
         "             the selected lines are printed replaced, named as grep names\n"
         "             them, and -o prints each non-empty match's replacement\n"
         "  --explain  print the expression's parts as the compiler parsed them, in\n"
         "             plain words, one a line, each indented under the part it is in,\n"
         "             with the bytes of the expression it stands for; takes no TEXT\n"
         "  --trace    print each step of the search for the first match, one a line:\n"
         "             the node's position in the program (as --dump lists it), the\n"
         "             node, the text's offset, and matched, failed (no choice was\n"
         "             left), backtracked (back to the newest open choice) or ended\n"
         "             (the match); as many lines as --stats counts steps, the first\n"
         "             100000 of them when there are more (standard error says so);\n"
         "             the text may be one --text-file\n"
         "  --dump     print the compiled program, one node a line, then its header\n"
         "  --help     print this help\n"
         "  --version  print the version\n"
         "  --         end of options; EXPRESSION and TEXT may then begin with '-'\n"
         "--all, --count, --lines, --matching and --replace read the text as it arrives\n"
         "and print each result once it is settled (--lines and --matching: once its\n"
         "line is complete); --why, --stats and --show outside --lines read it whole.\n"
         "Exit status: 0 match (a line printed), 1 no match, 2 regexp error, usage\n"
         "error or a text that cannot be read (the others are still searched).\n";
}
