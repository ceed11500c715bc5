// The interactive workbench on a pseudo-terminal, as a person types at it:
// history recalled with the up arrow (within a session and from the last
// one), the empty line that keeps the expression, Ctrl-C and Ctrl-D, a
// pasted line longer than the terminal's own line limit, and bytes above
// ASCII typed in a UTF-8 locale and in the C locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/app/run_process.h"

namespace {

const char kUpArrow[] = "\x1b[A";
const char kCtrlC[] = "\x03";
const char kCtrlD[] = "\x04";

// The result lines are read from what the terminal got, with its \r\n read
// as \n; what the line editor draws between them is not compared.
std::string Session(const TempFolder& state, const std::string& typed,
                    const std::string& keep_texts = "", const std::string& locale = "LC_ALL=C") {
  ProcessInput input;
  input.kind = StdinKind::kTerminal;
  input.prompts = {"Regular Expression: ", "Match: "};
  input.environment = {
      "XDG_STATE_HOME=" + state.Path(), "TERM=xterm", "NO_COLOR=1", "LANG", "LC_CTYPE", locale};
  if (!keep_texts.empty())
    input.environment.push_back("FENNICK_KEEP_TEXTS=" + keep_texts);
  input.bytes = typed;
  const ProcessResult result = RunProcess(FENNICK_CLI_PATH, {}, input);
  EXPECT_EQ(result.status, 0);
  std::string out = result.out;
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  return out;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Holds(const std::string& out, const std::string& part) {
  return out.find(part) != std::string::npos;
}

TEST(WorkbenchTerminal, HistoryAndTheKeptExpression) {
  const TempFolder state;
  const std::string out = Session(state, std::string("b+\rabbc\r") +   // a first round
                                             kUpArrow + "\rxbbbx\r" +  // b+ recalled
                                             "\rab\r" +                // b+ kept
                                             kCtrlD);
  EXPECT_TRUE(Holds(out, "\nbb\nText: a[bb]c\n")) << out;
  EXPECT_TRUE(Holds(out, "\nbbb\nText: x[bbb]x\n")) << out;
  EXPECT_TRUE(Holds(out, "\nb\nText: a[b]\n")) << out;
  // Each prompt keeps its own history; the expressions' is saved for the next
  // session, the texts' (which may be private) is not.
  EXPECT_TRUE(Holds(FileText(state.Path() + "/fennick/expression_history"), "\nb+\n"));
  EXPECT_FALSE(std::ifstream(state.Path() + "/fennick/text_history").good());
  const std::string next = Session(state, std::string(kUpArrow) + "\rbb\r" + kCtrlD);
  EXPECT_TRUE(Holds(next, "\nbb\nText: [bb]\n")) << next;
}

TEST(WorkbenchTerminal, TextsAreKeptOnlyWhenAsked) {
  struct Case {
    const char* keep;  // FENNICK_KEEP_TEXTS, "" for unset
    bool kept;
  };
  for (const Case& c : {Case{"", false}, Case{"0", false}, Case{"1", true}, Case{"yes", true}}) {
    const TempFolder state;
    Session(state, std::string("b+\rabbc\r") + kCtrlD, c.keep);
    std::ifstream texts(state.Path() + "/fennick/text_history");
    EXPECT_EQ(texts.good(), c.kept) << "FENNICK_KEEP_TEXTS=" << c.keep;
    // The next session recalls the text with the up arrow only when it was kept.
    const std::string next = Session(state, std::string("b\r") + kUpArrow + "\r" + kCtrlD, c.keep);
    EXPECT_EQ(Holds(next, "\nb\nText: a[b]bc\n"), c.kept) << next;
  }
}

TEST(WorkbenchTerminal, CtrlCAbandonsTheLineAndCtrlDEnds) {
  const TempFolder state;
  const std::string out =
      Session(state, std::string("zz") + kCtrlC + "a\r" + "xx" + kCtrlC + "ba\r" + "(x\r" + kCtrlD);
  // Neither abandoned line was taken: the Try it is a on ba.
  EXPECT_TRUE(Holds(out, "\na\nText: b[a]\n")) << out;
  // Each abandoned line is left as typed, and the question asked again.
  EXPECT_TRUE(Holds(out, "Regular Expression: zz\nRegular Expression: a\nMatch: xx\nMatch: ba\n"))
      << out;
  EXPECT_TRUE(Holds(out, "(end of input: the expression \"(x\" is dropped untried)\n")) << out;
}

TEST(WorkbenchTerminal, WhyAfterNoMatch) {
  const TempFolder state;
  const std::string out = Session(state, std::string("a(b|c)+d\rxxabcbce\r") + kCtrlD);
  EXPECT_TRUE(Holds(out,
                    "\nNo match\n"
                    "Why: an attempt matched the text up to offset 7, where node 43 (LITERAL "
                    "\"d\") failed:\n"
                    "  xxabcbce\n"
                    "         ^\n"))
      << out;
}

TEST(WorkbenchTerminal, PastedLineLongerThanTheTerminalLimit) {
  const TempFolder state;
  const std::string pasted(5000, 'a');
  const std::string out = Session(state, "a*b\r" + pasted + "b\r" + kCtrlD);
  EXPECT_TRUE(Holds(out, "\n" + pasted + "b\nText: [" + pasted + "b]\n")) << out.size();
}

// Whatever the locale, the engine gets the bytes typed: in UTF-8 each
// character's encoding, in the C locale each byte as it is.
TEST(WorkbenchTerminal, BytesAboveAsciiPassUnchanged) {
  for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
    SCOPED_TRACE(locale);
    const TempFolder state;
    const std::string out =
        Session(state, std::string("caf(\xC3\xA9)\rcaf\xC3\xA9!\r") + kCtrlD, "", locale);
    EXPECT_TRUE(Holds(out, "\ncaf\xC3\xA9\n\xC3\xA9\nText: [caf(\\xC3\\xA9)]!\n")) << out;
  }
}

// Former bugs: every byte above 0x7F was lost while typing ("caf(\xC3\xA9)"
// reached the engine as "caf()"), for want of a locale for the line editor.
TEST(WorkbenchTerminal, FormerBugHighBytesDropped) {
  const TempFolder state;
  const std::string out = Session(state, std::string("\xE9+\rx\xE9\xE9y\r") + kCtrlD);
  EXPECT_TRUE(Holds(out, "\n\xE9\xE9\nText: x[\\xE9\\xE9]y\n")) << out;
}

}  // namespace

namespace {

// The search options: started from fennick-cli's switches, toggled by their
// lines, named in the prompt while any is on.
TEST(WorkbenchTerminal, SearchOptionsStartFromTheSwitchesAndToggle) {
  const TempFolder state;
  ProcessInput input;
  input.kind = StdinKind::kTerminal;
  input.prompts = {"Regular Expression", "Match: "};
  // A UTF-8 locale, as a UTF-8 terminal has: the line editor takes its characters.
  input.environment = {"XDG_STATE_HOME=" + state.Path(), "TERM=xterm", "NO_COLOR=1",
                       "LC_ALL=C.UTF-8"};
  input.bytes = std::string("hello\rsay HeLLo\r") +   // -i from the command line
                ":utf8\r" + "caf.\rcaf\xC3\xA9!\r" +  // '.' takes the whole é
                ":i\r" + "hello\rHELLO\r" +           // case-sensitive again
                "\\:i\rx:i\r" +                       // the expression ":i"
                kCtrlD;
  const ProcessResult result = RunProcess(FENNICK_CLI_PATH, {"-i"}, input);
  EXPECT_EQ(result.status, 0);
  std::string out = result.out;
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  EXPECT_TRUE(Holds(out, "Regular Expression (-i): hello\nMatch: say HeLLo\nHeLLo\n")) << out;
  EXPECT_TRUE(Holds(out, "\nOptions: -i --utf8\n")) << out;
  EXPECT_TRUE(
      Holds(out, "Regular Expression (-i --utf8): caf.\nMatch: caf\xC3\xA9!\ncaf\xC3\xA9\n"))
      << out;
  EXPECT_TRUE(Holds(out, "\nOptions: --utf8\n")) << out;
  EXPECT_TRUE(Holds(out, "Regular Expression (--utf8): hello\nMatch: HELLO\nNo match\n")) << out;
  EXPECT_TRUE(Holds(out, "\\:i\nMatch: x:i\n:i\n")) << out;
}

}  // namespace

namespace {

const char* const kLocales[] = {"LC_ALL=C.UTF-8", "LC_ALL=C"};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes that begin no UTF-8 character, typed alone or among others: the
// engine gets each as it is, in a UTF-8 locale as in the C locale. Former bug:
// in a UTF-8 locale the line editor dropped a lone 0xE9 or 0xFF.
TEST(WorkbenchTerminal, AnyByteTypedReachesTheEngine) {
  struct Case {
    const char* what;
    std::string expression, text, result;  // result: what follows the text typed
  };
  const Case cases[] = {
      {"a lone 0xE9", "(\xE9)", "x\xE9\xFFy", "\n\xE9\n\xE9\nText: x[(\\xE9)]\\xFFy\n"},
      {"0xFF", "\xFF+",
       "a\xFF\xFF"
       "b",
       "\n\xFF\xFF\nText: a[\\xFF\\xFF]b\n"},
      {"a character cut short by ASCII", "\xC3x", "a\xC3xb", "\n\xC3x\nText: a[\\xC3x]b\n"},
      {"a character cut short by another", "\xE2\xC3\xA9", "\xE2\xC3\xA9!",
       "\n\xE2\xC3\xA9\nText: [\\xE2\\xC3\\xA9]!\n"},
      {"an overlong form", "\xC0\xAF", "/\xC0\xAF", "\n\xC0\xAF\nText: /[\\xC0\\xAF]\n"},
      {"an encoded surrogate", "\xED\xA0\x80", "\xED\xA0\x80.",
       "\n\xED\xA0\x80\nText: [\\xED\\xA0\\x80].\n"},
      {"whole characters beside", "\xF0\x9F\x98\x80\xE9", "\xF0\x9F\x98\x80\xE9",
       "\n\xF0\x9F\x98\x80\xE9\nText: [\\xF0\\x9F\\x98\\x80\\xE9]\n"},
  };
  for (const char* locale : kLocales) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + ", " + c.what);
      const TempFolder state;
      const std::string out =
          Session(state, c.expression + "\r" + c.text + "\r" + kCtrlD, "", locale);
      EXPECT_TRUE(Holds(out, c.result)) << out;
    }
  }
}

// What one session typed, recalled in the next with the up arrow, in either
// locale: the same bytes reach the engine, the texts' too when they are kept.
// Former bug: in the C locale libedit's history file lost every byte above 0x7F.
TEST(WorkbenchTerminal, HistoryRecalledByteForByteAfterARestart) {
  const std::string rounds[][3] = {
      // expression, text, the result lines
      {"caf(\xC3\xA9)", "caf\xC3\xA9!", "\ncaf\xC3\xA9\n\xC3\xA9\nText: [caf(\\xC3\\xA9)]!\n"},
      {"(\xE9)", "x\xE9\xFFy", "\n\xE9\n\xE9\nText: x[(\\xE9)]\\xFFy\n"},
      {"a\\\\n", "xa\\n", "\na\\n\nText: x[a\\\\n]\n"},
  };
  for (const char* first : kLocales) {
    for (const char* second : kLocales) {
      SCOPED_TRACE(std::string(first) + " then " + second);
      const TempFolder state;
      std::string typed;
      for (const auto& round : rounds) typed += round[0] + "\r" + round[1] + "\r";
      Session(state, typed + kCtrlD, "1", first);
      // The oldest round first: each line recalled goes to the history's end,
      // so the next round is always as many lines up.
      std::string ups;
      for (std::size_t i = 0; i < std::size(rounds); ++i) ups += kUpArrow;
      std::string recalled;
      for (std::size_t i = 0; i < std::size(rounds); ++i) recalled += ups + "\r" + ups + "\r";
      const std::string out = Session(state, recalled + kCtrlD, "1", second);
      std::size_t at = 0;
      for (const auto& round : rounds) {
        at = out.find(round[2], at);
        EXPECT_NE(at, std::string::npos) << round[0] << "\n" << out;
      }
    }
  }
}

// The files the line editor wrote before (libedit's, with its own escapes)
// and ours, with a backslash, a control byte and a line feed escaped, are read.
TEST(WorkbenchTerminal, HistoryFilesReadInEitherFormat) {
  struct Case {
    const char* what;
    std::string file, text, result;
  };
  const Case cases[] = {
      {"libedit's, as it wrote them", "_HiStOrY_V2_\ncaf(\xC3\xA9)\\040\\134\\134\n",
       "caf\xC3\xA9 \\", "\ncaf\xC3\xA9 \\\n\xC3\xA9\nText: [caf(\\xC3\\xA9) \\\\]\n"},
      {"ours, a backslash and a byte above ASCII", "#fennick history 1\na\\\\\\\\\xE9\n",
       "xa\\\xE9", "\na\\\xE9\nText: x[a\\\\\\xE9]\n"},
      {"ours, a control byte", "#fennick history 1\nx\\x09y\n", "x y",
       "\nNo match\nWhy: an attempt matched the text up to offset 1, where node 4 (LITERAL "
       "\"x\\x09y\") failed:\n"},
      {"ours, a line feed", "#fennick history 1\na\\nb|c\n", "xc", "\nc\nText: x[c]\n"},
  };
  for (const char* locale : kLocales) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + ", " + c.what);
      const TempFolder state;
      std::filesystem::create_directories(state.Path() + "/fennick");
      WriteFile(state.Path() + "/fennick/expression_history", c.file);
      const std::string out =
          Session(state, std::string(kUpArrow) + "\r" + c.text + "\r" + kCtrlD, "", locale);
      EXPECT_TRUE(Holds(out, c.result)) << out;
    }
  }
}

}  // namespace
