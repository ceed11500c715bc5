// Differential test of the matcher against PCRE2: expressions in our dialect are
// translated, by a parser of their own, into PCRE2 patterns with the same meaning,
// and both engines search the same texts; every span must agree.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/match_state.h"
#include "engine/program.h"
#include "fuzz/printable.h"
#include "fuzz/search_budget.h"

// The matcher with its memo of failed (node, position) pairs in use from
// every search's first step: short texts never earn the memo otherwise, and
// it must not change a single span either.
namespace eager {
int regexec(const re_program* prog, const char* text, int nspans, re_span* spans) {
  re_match_options at_once;
  at_once.memo_at_once = true;
  return re_search_with(prog, text, -1, 0, nspans, spans, nullptr, at_once);
}
}  // namespace eager

namespace {

// ---- translation of the dialect into PCRE2 ---------------------------------

// The only compile flag whose value decides anything: whether a piece always
// consumes a character, which is what makes '*' and '+' legal on it.
constexpr int kHasWidth = 1;

// Group numbers are one signed operand byte in our programs.
constexpr int kLastGroup = 127;

// POSIX class names in the order of our class letters "mabcdglpnsuxw"; PCRE2's
// own tables (built for the C locale, no UTF, no UCP) then decide membership.
constexpr const char* kPosixClassNames[] = {"alnum", "alpha",  "blank", "cntrl", "digit",
                                            "graph", "lower",  "print", "punct", "space",
                                            "upper", "xdigit", "word"};
constexpr char kClassLetters[] = "mabcdglpnsuxw";

struct Translation {
  int expected = RE_OK;  // RE_OK, or the code our compiler must refuse with
  std::string pattern;   // the PCRE2 pattern when expected is RE_OK
  int span_count = 0;    // 1 + number of groups
};

std::string HexByte(unsigned char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x{%02x}", c);
  return buffer;
}

// Reads one expression by the dialect's rules and writes its PCRE2 twin. It
// stops at the first fault, which is also where our compiler must stop.
class DialectTranslator {
 public:
  explicit DialectTranslator(const std::string& expression)
      : cursor_(reinterpret_cast<const unsigned char*>(expression.c_str())) {}

  Translation Translate() {
    Translation result;
    int flags = 0;
    std::string pattern;
    if (Expr(false, &flags, &pattern)) {
      result.pattern = pattern;
      result.span_count = group_next_;
    } else {
      result.expected = error_;
    }
    return result;
  }

 private:
  bool Fail(int code) {
    error_ = code;
    return false;
  }

  static bool IsQuantifier(unsigned char c) { return c == '*' || c == '+' || c == '?'; }

  bool Expr(bool paren, int* flags, std::string* out) {
    *flags = kHasWidth;
    if (paren && group_next_ > kLastGroup) {
      return Fail(RE_ETOOBIG);
    }
    if (paren) {
      ++group_next_;
    }
    std::string branches;
    for (bool first = true;; first = false) {
      if (!first) {
        ++cursor_;  // past '|'
        branches += '|';
      }
      int branch_flags = 0;
      if (!Branch(&branch_flags, &branches)) {
        return false;
      }
      if ((branch_flags & kHasWidth) == 0) {
        *flags = 0;
      }
      if (*cursor_ != '|') {
        break;
      }
    }
    if (paren) {
      if (*cursor_ != ')') {
        return Fail(RE_EPAREN);
      }
      ++cursor_;
      *out += "(" + branches + ")";
    } else {
      if (*cursor_ == ')') {
        return Fail(RE_EPAREN);
      }
      *out += branches;
    }
    return true;
  }

  bool Branch(int* flags, std::string* out) {
    *flags = 0;
    while (*cursor_ != '\0' && *cursor_ != '|' && *cursor_ != ')') {
      int piece_flags = 0;
      if (!Piece(&piece_flags, out)) {
        return false;
      }
      *flags |= piece_flags & kHasWidth;
    }
    return true;
  }

  bool Piece(int* flags, std::string* out) {
    int atom_flags = 0;
    std::string atom;
    if (!Atom(&atom_flags, &atom)) {
      return false;
    }
    const unsigned char quantifier = *cursor_;
    if (!IsQuantifier(quantifier)) {
      *flags = atom_flags;
      *out += atom;
      return true;
    }
    if (quantifier != '?' && (atom_flags & kHasWidth) == 0) {
      return Fail(RE_EQUANT);
    }
    ++cursor_;
    if (IsQuantifier(*cursor_)) {
      return Fail(RE_EQUANT);
    }
    *flags = quantifier == '+' ? kHasWidth : 0;
    // PCRE2 refuses a quantifier on \A and \z; the group changes nothing else.
    *out += "(?:" + atom + ")" + static_cast<char>(quantifier);
    return true;
  }

  bool Atom(int* flags, std::string* out) {
    *flags = 0;
    const unsigned char c = *cursor_++;
    switch (c) {
      case '^':
        *out += "\\A";  // only at the very start of the text
        return true;
      case '$':
        *out += "\\z";  // only at the very end, never before a final newline
        return true;
      case '.':
        *flags = kHasWidth;
        *out += "[^\\x{00}]";  // every byte but NUL, newline included
        return true;
      case '(':
        return Expr(true, flags, out);
      case '\0':
      case '|':
      case ')':
        return Fail(RE_EINTERNAL);  // a branch never asks for an atom here
      case '*':
      case '+':
      case '?':
        return Fail(RE_EQUANT);
      case '[':
        *flags = kHasWidth;
        return Set(out);
      case '\\':
        return Escape(flags, out);
      default:
        *flags = kHasWidth;
        *out += HexByte(c);
        return true;
    }
  }

  // Inside a set every byte stands for itself, the backslash too; ']' or '-'
  // first is a member, and a range's low end is the byte before its '-'.
  bool Set(std::string* out) {
    bool negated = false;
    if (*cursor_ == '^') {
      negated = true;
      ++cursor_;
    }
    std::bitset<256> members;
    if (*cursor_ == ']' || *cursor_ == '-') {
      members.set(*cursor_++);
    }
    for (;;) {
      const unsigned char c = *cursor_;
      if (c == '\0') {
        return Fail(RE_EBRACKET);
      }
      ++cursor_;
      if (c == ']') {
        break;
      }
      const unsigned char after = *cursor_;
      if (c == '-' && after != ']' && after != '\0') {
        const unsigned char low = cursor_[-2];
        if (low > after) {
          return Fail(RE_ERANGE);
        }
        for (int member = low; member <= after; ++member) {
          members.set(static_cast<std::size_t>(member));
        }
        ++cursor_;
        continue;
      }
      members.set(c);
    }
    // A negated set never takes the NUL that ends the text.
    *out += negated ? "[^\\x{00}" : "[";
    for (int member = 1; member < 256; ++member) {
      if (members.test(static_cast<std::size_t>(member))) {
        *out += HexByte(static_cast<unsigned char>(member));
      }
    }
    *out += "]";
    return true;
  }

  bool Escape(int* flags, std::string* out) {
    const unsigned char e = *cursor_;
    if (e == '\0') {
      return Fail(RE_EESCAPE);
    }
    ++cursor_;
    *flags = kHasWidth;
    const char* letter = std::strchr(kClassLetters, e);
    const bool upper = e >= 'A' && e <= 'Z';
    const char* lowered = upper ? std::strchr(kClassLetters, e - 'A' + 'a') : nullptr;
    if (letter != nullptr) {
      // PCRE2's cntrl also holds NUL, ours not; no text holds a NUL, since
      // our engine would see the text end there.
      *out += std::string("[[:") + kPosixClassNames[letter - kClassLetters] + ":]]";
    } else if (lowered != nullptr) {
      // The complement: any byte but NUL outside the class, 0x80-0xFF included.
      *out += std::string("[^\\x{00}[:") + kPosixClassNames[lowered - kClassLetters] + ":]]";
    } else if (e == '<') {
      *flags = 0;
      *out += "(?=[[:word:]])(?<![[:word:]])";
    } else if (e == '>') {
      // Only the current character counts, so this holds at the text's start
      // and between two blanks, unlike PCRE2's \b.
      *flags = 0;
      *out += "(?![[:word:]])";
    } else {
      *out += HexByte(e);  // '\t' is the letter t; '\.' a dot
    }
    return true;
  }

  const unsigned char* cursor_;
  int group_next_ = 1;
  int error_ = RE_OK;
};

// ---- the two searches ------------------------------------------------------

// Written into spans before a search, so that untouched entries show.
constexpr re_span kUntouched = {-7, -7};
constexpr re_span kUnset = {-1, -1};

bool SameSpan(const re_span& a, const re_span& b) { return a.start == b.start && a.end == b.end; }

struct Answer {
  int result = 0;  // 1 match, 0 none, negative: a code
  std::vector<re_span> spans;
};

std::string Describe(const Answer& answer) {
  std::string text = answer.result == 1   ? "match"
                     : answer.result == 0 ? "no match"
                                          : "code " + std::to_string(answer.result);
  for (const re_span& span : answer.spans) {
    text += " (" + std::to_string(span.start) + "," + std::to_string(span.end) + ")";
  }
  return text;
}

struct ProgramDeleter {
  void operator()(re_program* prog) const { re_release(prog); }
};
using Program = std::unique_ptr<re_program, ProgramDeleter>;

struct PcreDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using PcreProgram = std::unique_ptr<pcre2_code, PcreDeleter>;

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

PcreProgram CompilePcre(const std::string& pattern, std::string* error) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  // Bytes, not UTF-8 characters, and ASCII-only classes, as ours.
  pcre2_code* compiled =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(),
                    PCRE2_NEVER_UTF | PCRE2_NEVER_UCP, &code, &offset, nullptr);
  if (compiled == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(code, message, sizeof message);
    *error = reinterpret_cast<char*>(message) + std::string(" at ") + std::to_string(offset);
  }
  return PcreProgram(compiled);
}

// The interpreter only: no JIT, so the oracle is PCRE2's plainest path.
Answer SearchPcre(const pcre2_code* code, const std::string& text, int span_count) {
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(code, nullptr));
  Answer answer;
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.c_str()), text.size(), 0, 0,
                             data.get(), nullptr);
  answer.spans.assign(static_cast<std::size_t>(span_count), kUnset);
  if (rc == PCRE2_ERROR_NOMATCH) {
    return answer;
  }
  if (rc < 0) {
    answer.result = -1000 + rc;  // no answer from the oracle: reported as a mismatch
    return answer;
  }
  answer.result = 1;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  for (int i = 0; i < rc && i < span_count; ++i) {
    if (ovector[2 * i] != PCRE2_UNSET) {
      answer.spans[static_cast<std::size_t>(i)] = {static_cast<int32_t>(ovector[2 * i]),
                                                   static_cast<int32_t>(ovector[2 * i + 1])};
    }
  }
  return answer;
}

// Extra entries past nspans, to catch a search that writes beyond it.
constexpr int kGuardEntries = 2;

// Our search, with the checks that need no oracle: nothing written past
// nspans, and a failed search leaves every entry unset, or, when the
// must-text prefilter refused the text, every entry untouched.
using Exec = int (*)(const re_program*, const char*, int, re_span*);

Answer SearchOurs(Exec exec, const re_program* prog, const std::string& text, int span_count,
                  std::string* fault) {
  std::vector<re_span> spans(static_cast<std::size_t>(span_count + kGuardEntries), kUntouched);
  Answer answer;
  // A block of exactly the text's size: under ASan a read past the NUL shows.
  const std::unique_ptr<char[]> exact(new char[text.size() + 1]);
  std::memcpy(exact.get(), text.c_str(), text.size() + 1);
  answer.result = exec(prog, exact.get(), span_count, spans.data());
  for (int i = span_count; i < span_count + kGuardEntries; ++i) {
    if (!SameSpan(spans[static_cast<std::size_t>(i)], kUntouched)) {
      *fault += "wrote entry " + std::to_string(i) + " past nspans; ";
    }
  }
  spans.resize(static_cast<std::size_t>(span_count));
  if (answer.result != 1) {
    bool all_unset = true;
    bool all_untouched = true;
    for (const re_span& span : spans) {
      all_unset = all_unset && SameSpan(span, kUnset);
      all_untouched = all_untouched && SameSpan(span, kUntouched);
    }
    const bool prefiltered = all_untouched && answer.result == 0 && prog->must_text != nullptr &&
                             std::strstr(text.c_str(), prog->must_text) == nullptr;
    if (!all_unset && !prefiltered) {
      *fault += "a failed search left entries set; ";
    }
    spans.assign(spans.size(), kUnset);
  }
  answer.spans = spans;
  return answer;
}

// The same search with fewer entries, and with none, must agree with the full
// one on everything it reports.
void CheckSmallerArrays(const re_program* prog, const std::string& text, const Answer& full,
                        std::string* fault) {
  if (regexec(prog, text.c_str(), 0, nullptr) != full.result) {
    *fault += "a null span array changes the result; ";
  }
  const int span_count = static_cast<int>(full.spans.size());
  for (int count = 1; count < span_count; count += (span_count + 2) / 3) {
    std::vector<re_span> spans(static_cast<std::size_t>(count), kUnset);
    const int result = regexec(prog, text.c_str(), count, spans.data());
    bool same = result == full.result;
    for (int i = 0; same && result == 1 && i < count; ++i) {
      same = SameSpan(spans[static_cast<std::size_t>(i)], full.spans[static_cast<std::size_t>(i)]);
    }
    if (!same) {
      *fault += "nspans " + std::to_string(count) + " changes the answer; ";
    }
  }
}

bool SameAnswer(const Answer& a, const Answer& b) {
  if (a.result != b.result || a.spans.size() != b.spans.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.spans.size(); ++i) {
    if (!SameSpan(a.spans[i], b.spans[i])) {
      return false;
    }
  }
  return true;
}

// One expression against the oracle: compile codes must agree with the
// translation's verdict, and every text must get the same answer from both.
// Returns a description of every disagreement, empty when there is none.
class Comparison {
 public:
  explicit Comparison(const std::string& expression) : expression_(expression) {
    translation_ = DialectTranslator(expression).Translate();
    re_program* prog = nullptr;
    compile_result_ = re_compile(&prog, expression.c_str());
    ours_.reset(prog);
    if (compile_result_ != translation_.expected) {
      Report("compile gives " + std::to_string(compile_result_) + ", the dialect says " +
             std::to_string(translation_.expected));
      return;
    }
    if (compile_result_ != RE_OK) {
      return;
    }
    if (re_nsubexp(ours_.get()) != translation_.span_count) {
      Report("re_nsubexp gives " + std::to_string(re_nsubexp(ours_.get())) + ", expected " +
             std::to_string(translation_.span_count));
      return;
    }
    std::string error;
    pcre_ = CompilePcre(translation_.pattern, &error);
    if (pcre_ == nullptr) {
      Report("PCRE2 refuses the translation: " + error);
    }
  }

  bool Searchable() const { return ours_ != nullptr && pcre_ != nullptr && faults_.empty(); }
  bool Refused() const { return compile_result_ != RE_OK; }
  int CompileResult() const { return compile_result_; }

  Answer Ours(const std::string& text) {
    std::string fault;
    Answer answer = SearchOurs(regexec, ours_.get(), text, translation_.span_count, &fault);
    CheckSmallerArrays(ours_.get(), text, answer, &fault);
    if (!fault.empty()) {
      Report("text " + Printable(text) + ": " + fault);
    }
    return answer;
  }

  Answer OursWithEagerMemo(const std::string& text) {
    std::string fault;
    Answer answer = SearchOurs(eager::regexec, ours_.get(), text, translation_.span_count, &fault);
    if (!fault.empty()) {
      Report("text " + Printable(text) + " (eager memo): " + fault);
    }
    return answer;
  }

  // Searches text with both; true when PCRE2 found a match.
  bool Search(const std::string& text) {
    if (!Searchable()) {
      return false;
    }
    const Answer ours = Ours(text);
    const Answer theirs = SearchPcre(pcre_.get(), text, translation_.span_count);
    if (!SameAnswer(ours, theirs)) {
      Report("text " + Printable(text) + ": ours " + Describe(ours) + ", PCRE2 " +
             Describe(theirs));
    }
    const Answer eager_memo = OursWithEagerMemo(text);
    if (!SameAnswer(eager_memo, theirs)) {
      Report("text " + Printable(text) + ": ours with the memo at once " + Describe(eager_memo) +
             ", PCRE2 " + Describe(theirs));
    }
    return theirs.result == 1;
  }

  const std::string& Faults() const { return faults_; }

 private:
  void Report(const std::string& what) {
    faults_ += "expression " + Printable(expression_) + " (PCRE2 " +
               Printable(translation_.pattern) + "): " + what + "\n";
  }

  std::string expression_;
  Translation translation_;
  int compile_result_ = RE_OK;
  Program ours_;
  PcreProgram pcre_;
  std::string faults_;
};

// ---- fixed cases -------------------------------------------------------------

// Expected spans as "s,e" pairs, "-" for an unset group, or "none".
struct FixedCase {
  const char* expression;
  const char* text;
  const char* expected;
};

std::string Expected(const Answer& answer) {
  if (answer.result != 1) {
    return answer.result == 0 ? "none" : "code " + std::to_string(answer.result);
  }
  std::string text;
  for (const re_span& span : answer.spans) {
    text += text.empty() ? "" : " ";
    text += span.start < 0 ? "-" : std::to_string(span.start) + "," + std::to_string(span.end);
  }
  return text;
}

void CheckFixedCases(const std::vector<FixedCase>& cases) {
  for (const FixedCase& c : cases) {
    Comparison comparison(c.expression);
    ASSERT_TRUE(comparison.Searchable()) << comparison.Faults();
    EXPECT_EQ(Expected(comparison.Ours(c.text)), c.expected)
        << Printable(c.expression) << " on " << Printable(c.text);
    comparison.Search(c.text);
    EXPECT_EQ(comparison.Faults(), "");
  }
}

// Where the dialect and PCRE2's defaults part ways, the translation must carry
// the dialect's meaning; each row pins one such place.
TEST(DifferentialFixed, DialectMeaningsSurviveTranslation) {
  CheckFixedCases({
      {".", "\n", "0,1"},              // '.' takes a newline
      {"a$", "a\n", "none"},           // '$' only at the very end
      {"$", "ab", "2,2"},              // the end itself is tried
      {"x|^b", "ab", "none"},          // '^' only at the very start
      {"[\\d]", "d", "0,1"},           // the backslash is a set member
      {"[\\d]", "5", "none"},          //
      {"[]a]", "]", "0,1"},            // ']' first is a member
      {"[^-a]", "-a-b", "3,4"},        //
      {"[a-c-e]", "d", "0,1"},         // a range's high end starts the next range
      {"[\x61-\xE9]", "\xC0", "0,1"},  // ranges compare unsigned bytes
      {"\\>", " x", "0,0"},            // the current character only
      {"\\>", "ab cd", "2,2"},         //
      {"\\>", "", "0,0"},              //
      {"the\\>", "theory", "none"},    //
      {"\\<the\\>", "other the", "6,9"},
      {"\\b+", "a \t b", "1,4"},     // \b is a blank, not a boundary
      {"\\t", "t", "0,1"},           // unknown escapes are the character itself
      {"\\W", "\xE9", "0,1"},        // complements take 0x80-0xFF
      {"\\C", "\x7F", "none"},       //
      {"\\S+", "a\xFF b", "0,2"},    //
      {"\\n+", "a!/:@[`{~", "1,9"},  // \n is punctuation
      {"x{2}", "x{2}", "0,4"},       // no counted repetitions
      {"abc*", "abx", "0,2"},        // the quantifier takes the last character only
      {"abc*", "abccc", "0,5"},
  });
}

TEST(DifferentialFixed, BacktrackingOrderAndGroupSpans) {
  CheckFixedCases({
      {"a|ab", "ab", "0,1"},  // first way, not longest
      {"(a*)b", "aab", "0,3 0,2"},
      {"(a)*", "aaa", "0,3 2,3"},               // the last pass wins
      {"((a)|(b))*", "ab", "0,2 1,2 0,1 1,2"},  // group 2 keeps an earlier pass
      {"(a(b)?)+", "aba", "0,3 2,3 1,2"},
      {"(a)|b", "b", "0,1 -"},
      {"(.*)-(.*)", "a-b-c", "0,5 0,3 4,5"},
      {"a*ab", "aaab", "0,4"},
      {"a*", "baaa", "0,0"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk",
       "0,11 0,1 1,2 2,3 3,4 4,5 5,6 6,7 7,8 8,9 9,10 10,11"},
      {"a*bcd", "xxbcd", "2,5"},
      {"\\c*", "", "0,0"},
      {"()", "", "0,0 0,0"},
      {"(x*)y", "y", "0,1 0,0"},
  });
}

// Compile verdicts: the translation must predict each, and the compiler give it.
TEST(DifferentialFixed, RefusalsMatchTheDialect) {
  struct Row {
    const char* expression;
    int code;
  };
  const Row rows[] = {
      {"()*", RE_EQUANT},   {"()+", RE_EQUANT},   {"()?", RE_OK},        {"a**", RE_EQUANT},
      {"a*?", RE_EQUANT},   {"*a", RE_EQUANT},    {"(*a)", RE_EQUANT},   {"^*", RE_EQUANT},
      {"(a?)*", RE_EQUANT}, {"(a|)+", RE_EQUANT}, {"(a+)*", RE_OK},      {"$?", RE_OK},
      {"\\<*", RE_EQUANT},  {")", RE_EPAREN},     {"a)", RE_EPAREN},     {"(a", RE_EPAREN},
      {"[]", RE_EBRACKET},  {"[a", RE_EBRACKET},  {"[a-\\]", RE_ERANGE}, {"[z-a]", RE_ERANGE},
      {"[a--]", RE_ERANGE}, {"\\", RE_EESCAPE},   {"a|", RE_OK},         {"|", RE_OK},
      {"[z-a", RE_ERANGE},  {"(a**", RE_EQUANT},  {"[--a]", RE_OK},      {"[a-]", RE_OK},
  };
  for (const Row& row : rows) {
    Comparison comparison(row.expression);
    EXPECT_EQ(comparison.CompileResult(), row.code) << Printable(row.expression);
    EXPECT_EQ(comparison.Faults(), "");
  }
}

// ---- generated cases -----------------------------------------------------------

// Overridable for longer runs: FENNICK_DIFF_SEED and FENNICK_DIFF_CASES.
constexpr unsigned kDefaultSeed = 20240607;
constexpr int kDefaultExpressions = 20000;  // a few seconds, even under the sanitizers
constexpr int kShortTexts = 8;              // per expression, up to kShortTextLength
constexpr int kLongTexts = 2;               // per expression, up to kLongTextLength
constexpr int kOwnTexts = 4;  // per expression, of its own bytes, up to kLongTextLength
constexpr int kShortTextLength = 8;
constexpr int kLongTextLength = 40;     // long enough for runs, loops and late starts
constexpr int kMaxDepth = 3;            // group nesting of generated expressions
constexpr int kMaxReportedFaults = 25;  // the first few say it all
// Backtracking steps one search may plausibly take: our matcher has no bound on
// its work, so expressions with many choices get shorter texts (see
// search_budget.h). About a millisecond.
constexpr double kSearchBudget = 1e6;

unsigned long EnvironmentNumber(const char* name, unsigned long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoul(value, nullptr, 10) : fallback;
}

// Small alphabets, so that matches happen; the extras reach every class,
// the set quirks and the bytes above 0x7F.
constexpr char kCommonCharacters[] = "abc";
constexpr char kRareExpressionCharacters[] = "_-]{},1A\xE9";
constexpr char kRareTextCharacters[] = " _1A-\t\n.]!\xE9\x7F\x01\xFF";

class ExpressionGenerator {
 public:
  explicit ExpressionGenerator(std::mt19937* random) : random_(*random) {}

  std::string Expression() {
    // Groups from 10 on are written with an operand byte: some expressions
    // begin with nine empty groups, so that theirs get those numbers.
    std::string out = Chance(15) ? "()()()()()()()()()" : "";
    Expr(0, &out);
    if (Chance(15)) {
      Damage(&out);
    }
    return out;
  }

  std::string Text(int max_length) {
    std::string text;
    const int length = Below(max_length + 1);
    for (int i = 0; i < length; ++i) {
      text += Chance(80)   ? Pick(kCommonCharacters)
              : Chance(90) ? Pick(kRareTextCharacters)
                           : static_cast<char>(1 + Below(255));  // any byte but NUL
    }
    return text;
  }

  // A text of the expression's own bytes (specials and set brackets too), so
  // that partial matches run deep and fail late.
  std::string TextOf(const std::string& expression, int max_length) {
    if (expression.empty()) {
      return Text(max_length);
    }
    std::string text;
    const int length = Below(max_length + 1);
    for (int i = 0; i < length; ++i) {
      text +=
          Chance(15)
              ? Pick(kRareTextCharacters)
              : expression[static_cast<std::size_t>(Below(static_cast<int>(expression.size())))];
    }
    return text;
  }

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <std::size_t N>
  char Pick(const char (&characters)[N]) {
    return characters[Below(static_cast<int>(N - 1))];
  }

  void Expr(int depth, std::string* out) {
    Branch(depth, out);
    while (Chance(depth == 0 ? 25 : 35)) {
      *out += '|';
      Branch(depth, out);
    }
  }

  void Branch(int depth, std::string* out) {
    const int pieces = Below(5);
    for (int i = 0; i < pieces; ++i) {
      Atom(depth, out);
      if (Chance(35)) {
        *out += "*+?"[Below(3)];
      }
    }
  }

  void Atom(int depth, std::string* out) {
    const int kind = Below(100);
    if (kind < 35) {
      const int run = Chance(80) ? 1 : 2 + Below(2);
      for (int i = 0; i < run; ++i) {
        *out += Chance(90) ? Pick(kCommonCharacters) : Pick(kRareExpressionCharacters);
      }
    } else if (kind < 42) {
      *out += '.';
    } else if (kind < 55) {
      Set(out);
    } else if (kind < 65) {
      *out += '\\';
      const char letter = kClassLetters[Below(13)];
      *out += Chance(30) ? static_cast<char>(letter - 'a' + 'A') : letter;
    } else if (kind < 70) {
      *out += '\\';
      *out += Pick(".*+?()[]|^$\\t1{<>");
    } else if (kind < 76) {
      *out += Chance(50) ? "\\<" : "\\>";
    } else if (kind < 82) {
      *out += Chance(50) ? '^' : '$';
    } else if (depth < kMaxDepth) {
      *out += '(';
      Expr(depth + 1, out);
      *out += ')';
    } else {
      *out += Pick(kCommonCharacters);
    }
  }

  void Set(std::string* out) {
    *out += '[';
    if (Chance(30)) {
      *out += '^';
    }
    if (Chance(15)) {
      *out += Chance(50) ? ']' : '-';
    }
    const int members = 1 + Below(3);
    for (int i = 0; i < members; ++i) {
      const int kind = Below(10);
      if (kind < 5) {
        *out += Pick(kCommonCharacters);
      } else if (kind < 8) {
        const char low = Pick("a_A-\\]");
        *out += low;
        *out += '-';
        *out += Chance(90) ? static_cast<char>(low + Below(4)) : Pick("ac\xE9");
      } else {
        *out += Pick("\\^[-.*\xE9");
      }
    }
    *out += ']';
  }

  // A random special byte inserted, or a byte dropped: refusals of every kind.
  void Damage(std::string* out) {
    const std::size_t at = static_cast<std::size_t>(Below(static_cast<int>(out->size()) + 1));
    if (Chance(50) && at < out->size()) {
      out->erase(at, 1);
    } else {
      out->insert(at, 1, Pick("()[]|*+?\\^$-"));
    }
  }

  std::mt19937& random_;
};

TEST(DifferentialGenerated, EverySpanAgreesWithPcre2) {
  const unsigned seed = static_cast<unsigned>(EnvironmentNumber("FENNICK_DIFF_SEED", kDefaultSeed));
  const int expressions =
      static_cast<int>(EnvironmentNumber("FENNICK_DIFF_CASES", kDefaultExpressions));
  std::mt19937 random(seed);
  ExpressionGenerator generator(&random);
  int faults = 0;
  int searched = 0;
  int matched = 0;
  int refused = 0;
  int skipped = 0;
  for (int i = 0; i < expressions && faults < kMaxReportedFaults; ++i) {
    const std::string expression = generator.Expression();
    Comparison comparison(expression);
    if (comparison.Refused()) {
      ++refused;
    }
    const int cap =
        static_cast<int>(fennick_budget::TextLengthCap(expression, kSearchBudget, kLongTextLength));
    // Many '?' and '|' make a failing search exponential in the expression
    // alone: such an expression is only compiled, never searched.
    const bool affordable = fennick_budget::FitsBudget(expression, kSearchBudget);
    skipped += affordable || !comparison.Searchable() ? 0 : 1;
    for (int t = 0;
         t < kShortTexts + kLongTexts + kOwnTexts && comparison.Searchable() && affordable; ++t) {
      const std::string text = t < kShortTexts ? generator.Text(std::min(cap, kShortTextLength))
                               : t < kShortTexts + kLongTexts
                                   ? generator.Text(std::min(cap, kLongTextLength))
                                   : generator.TextOf(expression, std::min(cap, kLongTextLength));
      matched += comparison.Search(text) ? 1 : 0;
      ++searched;
    }
    if (!comparison.Faults().empty()) {
      ++faults;
      ADD_FAILURE() << "seed " << seed << ", case " << i << ": " << comparison.Faults();
    }
  }
  std::printf(
      "differential: seed %u, %d expressions (%d refused, %d too costly to search), %d texts "
      "searched, %d matched\n",
      seed, expressions, refused, skipped, searched, matched);
  // A generator gone wrong would pass trivially: every kind must be common.
  EXPECT_GT(searched, expressions * 4) << "too few expressions compiled";
  EXPECT_GT(refused, expressions / 20) << "too few refusals generated";
  EXPECT_GT(matched, searched / 5) << "too few matches";
  EXPECT_LT(matched, searched - searched / 5) << "too few texts without a match";
}

}  // namespace
