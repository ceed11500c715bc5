// Argument parsing for fennick-cli: options may stand anywhere before "--";
// after it every argument is an operand, so operands may begin with '-'.
#include "app/cli/options.h"

namespace {

// EXPRESSION and an optional TEXT.
constexpr std::size_t kMaxOperands = 2;

bool IsOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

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
    default:
      return 0;
  }
}

void RaiseMode(CliOptions& options, CliMode mode) {
  if (Rank(mode) > Rank(options.m_mode)) {
    options.m_mode = mode;
  }
}

// Applies one option; false for one we do not know.
bool ApplyOption(const std::string& option, CliOptions& options) {
  if (option == "--spans") {
    options.m_spans = true;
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

CliParse CheckOperands(CliOptions options, const std::vector<std::string>& operands) {
  if (operands.empty()) {
    return Failure("no EXPRESSION given");
  }
  if (operands.size() > kMaxOperands) {
    return Failure("too many arguments: '" + operands[kMaxOperands] + "' follows the TEXT");
  }
  if (options.m_mode == CliMode::kDump && operands.size() > 1) {
    return Failure("--dump takes an EXPRESSION and no TEXT");
  }
  if (options.m_mode == CliMode::kDump && options.m_spans) {
    return Failure("--dump and --spans do not go together");
  }
  options.m_expression = operands[0];
  options.m_text_from_stdin = operands.size() < 2 || operands[1] == "-";
  if (!options.m_text_from_stdin) {
    options.m_text = operands[1];
  }
  CliParse parse;
  parse.m_ok = true;
  parse.m_options = options;
  return parse;
}

}  // namespace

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
  for (const std::string& argument : arguments) {
    if (options_ended || !IsOption(argument)) {
      operands.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (!ApplyOption(argument, options)) {
      return Failure("unknown option '" + argument + "'");
    }
  }
  if (options.m_mode == CliMode::kHelp || options.m_mode == CliMode::kVersion) {
    CliParse parse;
    parse.m_ok = true;
    parse.m_options = options;
    return parse;
  }
  return CheckOperands(options, operands);
}

std::string UsageText() {
  return "Usage: fennick-cli [--spans] [--] EXPRESSION [TEXT]\n"
         "       fennick-cli --dump [--] EXPRESSION\n"
         "       fennick-cli            (on a terminal: the interactive workbench)\n"
         "Prints the lines of one Try it: the whole match, then one line per group\n"
         "(\"-\" for a group that took no part), or \"No match\", or \"Regexp Error: \"\n"
         "and the message. Without TEXT, or with TEXT \"-\", the text is all of\n"
         "standard input, taken as bytes.\n"
         "  --spans    print each span as \"start end\" (-1 -1 when unset), not its text\n"
         "  --dump     print the compiled program, one node a line, then its header\n"
         "  --help     print this help\n"
         "  --version  print the version\n"
         "  --         end of options; EXPRESSION and TEXT may then begin with '-'\n"
         "Exit status: 0 match, 1 no match, 2 regexp error or usage error.\n";
}
