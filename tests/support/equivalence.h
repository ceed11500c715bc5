// The equivalence harness: every way the engine offers to search a program
// (a row of SearchPaths) gives what the plain reference backtracker gives,
// from every offset of the text, the length given and not, with every span,
// with entry 0 only and with no span array; and every way writes exactly the
// entries that re_search writes. A new way of searching is one more row.
#ifndef FENNICK_TESTS_SUPPORT_EQUIVALENCE_H
#define FENNICK_TESTS_SUPPORT_EQUIVALENCE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace equivalence {

// Written into span entries before a search, so that an entry the search
// left alone cannot pass for an unset one (-1).
constexpr int32_t kUntouched = -7;

// What one search reported: its result and the span entries it was given.
struct Outcome {
  int result = 0;
  std::vector<re_span> spans;
  bool operator==(const Outcome& other) const;
  bool operator!=(const Outcome& other) const { return !(*this == other); }
};

// entries span entries, each kUntouched, and no result yet: what a search
// is given before it runs.
Outcome Untouched(int entries);

// "result 1 (0,3) (2,3)": the one way tests print an outcome.
std::string Show(const Outcome& outcome);

// One search through fn with nspans entries (null when nspans is 0 and
// null_spans), each kUntouched first, plus one guard entry past nspans.
using SearchFunction = int (*)(const re_program* prog, const char* text, int32_t length,
                               int32_t offset, int nspans, re_span* spans);
Outcome Run(SearchFunction fn, const re_program* prog, const std::string& text, int32_t length,
            int32_t offset, int nspans);

// Three rows' functions, for tests that call one way alone: re_search, the
// plain algorithm (no plan, no memo), and the memo from the first step.
int SearchPublic(const re_program* prog, const char* text, int32_t length, int32_t offset,
                 int nspans, re_span* spans);
int SearchPlain(const re_program* prog, const char* text, int32_t length, int32_t offset,
                int nspans, re_span* spans);
int SearchMemoAtOnce(const re_program* prog, const char* text, int32_t length, int32_t offset,
                     int nspans, re_span* spans);

// A way of searching one program, set up once for it.
class Searcher {
 public:
  virtual ~Searcher() = default;
  virtual int Search(const char* text, int32_t length, int32_t offset, int nspans,
                     re_span* spans) = 0;
};

// A row: its name, how it is set up for a program (null when it does not
// apply to that program), whether it searches from the text's start only,
// measuring the text itself (regexec), and whether its work may grow
// exponentially with the text (no memo), as the reference's does.
struct SearchPath {
  std::string name;
  std::function<std::unique_ptr<Searcher>(const re_program* prog)> prepare;
  bool from_start_only;
  bool unbounded;
  // A strategy forced on the program rather than chosen for it: on a damaged
  // program it may meet the damage where the chosen one would not.
  bool forced = false;
};

// Every row, the public re_search first: the others must write what it writes.
// The prepared matcher has a row as re_prepare chooses, and one for each of
// its strategies forced on every program it serves.
const std::vector<SearchPath>& SearchPaths();

// The plain reference as an outcome (every entry of the program's spans);
// a result of reference::kUnreadable when it cannot read the program.
Outcome Reference(const re_program* prog, const std::string& text, int32_t offset);

// How much of a text a check covers. A test that searches long texts or
// many of them may narrow it; the harness's own tests cover everything.
struct Coverage {
  bool every_offset = true;     // else the text's start only
  bool length_given = true;     // the text's length passed
  bool length_measured = true;  // -1 passed: the search measures the text
  // The reference backtracker's answer checked too. Without it the rows
  // are held to one another only, the plain row ("no plan, no memo") among
  // them: for damaged programs, which the reference does not read.
  bool reference = true;
  // From the text's start, fewer span entries than the groups and none as
  // well as every one.
  bool span_arrays = true;
  // The rows without a memo; without them (and without the reference) a
  // text of a pathological expression costs what re_search makes of it.
  bool unbounded_rows = true;
  // The prepared matcher with each strategy forced; a damaged program's
  // search leaves them out.
  bool forced_rows = true;
};

// From the text's start, the length measured: what regexec sees.
constexpr Coverage kFromStart{false, false, true, true, true, true, true};

// Texts longer than this are not given to the reference, whose recursion
// would outgrow a thread's stack; the rows are held to one another there.
constexpr std::size_t kReferenceTextLimit = 2000;

// One program under every row; Check returns every disagreement, one per
// line, empty when there is none.
class Harness {
 public:
  explicit Harness(const re_program* prog);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  std::string Check(const std::string& text, Coverage coverage = Coverage{});

 private:
  struct Prepared;
  std::string CheckAt(const std::string& text, int32_t length, int32_t offset, bool use_reference,
                      const Coverage& coverage);

  const re_program* prog_;
  std::vector<std::unique_ptr<Prepared>> paths_;
};

// Backtracking steps (as fuzz/search_budget.h reckons them) that one search
// of CheckExpression may take for its text to be searched from every offset;
// a costlier text is searched from its start only, with every span, as
// regexec would, and a costlier one still that is longer than
// kUnboundedTextLimit by the rows with a memo alone, held to one another.
constexpr double kEveryOffsetBudget = 1e6;
// The longest text of a costly expression that the reference and the rows
// without a memo search: '(.+)+x' fails on 27 bytes in a few million steps.
constexpr std::size_t kUnboundedTextLimit = 27;

// The compile options a program may be built with, one row each: the
// harness checks the programs they compile like any other. A new option is
// one more row.
struct CompileOption {
  const char* name;
  unsigned options;  // RE_OPT_* bits for re_compile_with
};
const std::vector<CompileOption>& CompileOptions();

// Compiles expr (with options) and checks every text: the faults, prefixed
// by what was searched. A refused expression is a fault too.
std::string CheckExpression(const std::string& expr, const std::vector<std::string>& texts,
                            Coverage coverage = Coverage{}, unsigned options = 0);

}  // namespace equivalence

#endif
