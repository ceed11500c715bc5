// The rows of the equivalence harness and the check that runs them all
// against the reference backtracker.
#include "tests/support/equivalence.h"

#include <algorithm>
#include <cstring>

#include "engine/lazy_dfa.h"
#include "engine/match_state.h"
#include "engine/strategy.h"
#include "engine/program.h"
#include "fuzz/printable.h"
#include "fuzz/search_budget.h"
#include "tests/support/reference_search.h"

namespace equivalence {

// Checks that the different ways of searching one compiled program give the same answer.
// CheckExpression compiles and builds a Harness, which prepares a searcher for each row that takes
// the program; Check then walks the offsets and CheckAt runs the rows at each one. The first row,
// re_search, is judged against the reference by Contract, and the later rows are compared with the
// first. Arrays are filled with kUntouched beforehand and carry one guard entry, so stray or
// skipped writes show. Faults come back as text, and an empty string means agreement. The program
// must outlive the harness, since searchers keep a pointer to it.
bool Outcome::operator==(const Outcome& other) const {
  // The sizes count too, guard entry included, so only outcomes asked for with the same nspans can
  // be equal.
  if (result != other.result || spans.size() != other.spans.size()) {
    return false;
  }
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].start != other.spans[i].start || spans[i].end != other.spans[i].end) {
      return false;
    }
  }
  return true;
}

// The filler lets Contract tell an entry the search never wrote from one it set to -1.
Outcome Untouched(int entries) {
  Outcome out;
  out.spans.assign(static_cast<std::size_t>(entries), re_span{kUntouched, kUntouched});
  return out;
}

std::string Show(const Outcome& outcome) {
  std::string out = "result " + std::to_string(outcome.result);
  for (const re_span& s : outcome.spans) {
    out += " (" + std::to_string(s.start) + "," + std::to_string(s.end) + ")";
  }
  return out;
}

namespace {

// A block of exactly the text's size: a read past its NUL shows under ASan.
std::unique_ptr<char[]> ExactCopy(const std::string& text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  // The extra byte is the closing NUL, which a search given length -1 needs to find the end.
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

// ---- the rows ---------------------------------------------------------------------

// A row that needs nothing prepared: a function of the program.
template <int (*kSearch)(const re_program*, const char*, int32_t, int32_t, int, re_span*)>
class Direct final : public Searcher {
 public:
  // Keeps the program's pointer without owning it.
  explicit Direct(const re_program* prog) : prog_(prog) {}
  int Search(const char* text, int32_t length, int32_t offset, int nspans,
             re_span* spans) override {
    return kSearch(prog_, text, length, offset, nspans, spans);
  }

 private:
  const re_program* prog_;
};

// Each instantiation is an ordinary function, so its address can stand in a row's table as the
// prepare step. It never returns null, so these rows exist for every program.
template <int (*kSearch)(const re_program*, const char*, int32_t, int32_t, int, re_span*)>
std::unique_ptr<Searcher> Prepare(const re_program* prog) {
  return std::make_unique<Direct<kSearch>>(prog);
}

int WithStatistics(const re_program* prog, const char* text, int32_t length, int32_t offset,
                   int nspans, re_span* spans) {
  // The figures are thrown away: the row is there to show that collecting them leaves the answer
  // alone.
  re_search_stats stats;
  return re_search(prog, text, length, offset, nspans, spans, &stats);
}

int FromStart(const re_program* prog, const char* text, int32_t, int32_t, int nspans,
              re_span* spans) {
  // regexec takes neither a length nor an offset, so both are dropped here; BaseRows marks the row
  // as from-start-only to keep it out of searches at later offsets.
  return regexec(prog, text, nspans, spans);
}

// The matcher's variants, by its internal options.
template <bool kMemo, bool kMemoAtOnce, bool kStartPlan, bool kStats>
int Variant(const re_program* prog, const char* text, int32_t length, int32_t offset, int nspans,
            re_span* spans) {
  // The switches are template parameters so that each combination becomes a function of its own
  // with the common search signature, fit for Prepare.
  re_match_options options;
  options.memo = kMemo;
  options.memo_at_once = kMemoAtOnce;
  options.start_plan = kStartPlan;
  re_search_stats stats;
  return re_search_with(prog, text, length, offset, nspans, spans, kStats ? &stats : nullptr,
                        options);
}

// The lazy DFA's whole search (its span, the groups from the backtracker),
// with a cache of the given bound; no row for a program the DFA refuses.
template <std::size_t kCacheBytes>
class LazyDfa final : public Searcher {
 public:
  // Takes ownership of dfa, which the destructor releases together with the cache.
  LazyDfa(const re_program* prog, re_dfa* dfa) : prog_(prog), dfa_(dfa) {
    re_dfa_cache_init(&cache_, kCacheBytes);
  }
  ~LazyDfa() override {
    re_dfa_cache_release(&cache_);
    re_dfa_release(dfa_);
  }
  // A copy would release the same dfa and cache a second time.
  LazyDfa(const LazyDfa&) = delete;
  LazyDfa& operator=(const LazyDfa&) = delete;
  int Search(const char* text, int32_t length, int32_t offset, int nspans,
             re_span* spans) override {
    // The one cache is handed to each search in turn and not reset in between, so what earlier
    // texts and offsets left in it is part of what is tested.
    return re_dfa_find(prog_, dfa_, &cache_, text, length, offset, nspans, spans);
  }

 private:
  const re_program* prog_;
  re_dfa* dfa_;
  re_dfa_cache cache_;
};

// Null where the DFA does not take the program.
template <std::size_t kCacheBytes>
std::unique_ptr<Searcher> PrepareLazyDfa(const re_program* prog) {
  re_dfa* dfa = nullptr;
  // Any code but RE_OK yields no searcher, and the Harness constructor then leaves the row out for
  // this program.
  if (re_dfa_build(&dfa, prog) != RE_OK) {
    return nullptr;
  }
  return std::make_unique<LazyDfa<kCacheBytes>>(prog, dfa);
}

// The prepared matcher, with a scratch of its own (or none, the call's own),
// its strategy as re_prepare chooses it or the one forced.
class Prepared final : public Searcher {
 public:
  // Takes ownership of the matcher. The scratch is made once and reused by all searches of this
  // searcher.
  Prepared(re_matcher* matcher, bool scratch, bool stats) : matcher_(matcher), stats_(stats) {
    if (scratch && re_scratch_new(&scratch_) != RE_OK) {
      // Without a scratch the row goes on as the "no scratch" row does, instead of dropping out.
      scratch_ = nullptr;
    }
  }
  ~Prepared() override {
    re_scratch_release(scratch_);
    re_matcher_release(matcher_);
  }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  int Search(const char* text, int32_t length, int32_t offset, int nspans,
             re_span* spans) override {
    re_search_stats stats;
    return re_find(matcher_, scratch_, text, length, offset, nspans, spans,
                   stats_ ? &stats : nullptr);
  }

 private:
  re_matcher* matcher_;
  re_scratch* scratch_ = nullptr;
  bool stats_;
};

// dfa_cache_bytes: the lazy DFA's cache bound, 0 for the default.
SearchPath PreparedRow(const std::string& name, const char* strategy, bool scratch, bool stats,
                       std::size_t dfa_cache_bytes = 0) {
  // The lambda keeps the strategy's bare pointer, so the name must live as long as the row; string
  // literals and the names held by the strategy table are what AllRows passes.
  SearchPath row{name,
          [strategy, scratch, stats, dfa_cache_bytes](
              const re_program* prog) -> std::unique_ptr<Searcher> {
            // The options reach the matcher only on the forced path. With a null strategy
            // re_prepare is called without them, and a cache bound given here would have no
            // effect.
            re_match_options options;
            if (dfa_cache_bytes != 0) {
              options.dfa_cache_bytes = dfa_cache_bytes;
            }
            re_matcher* matcher = nullptr;
            const int prepared = strategy == nullptr
                                     ? re_prepare(&matcher, prog)
                                     : re_prepare_with_strategy(&matcher, prog, strategy, options);
            if (prepared != RE_OK) {
              return nullptr;  // a forced strategy that does not serve the program
            }
            return std::make_unique<Prepared>(matcher, scratch, stats);
          },
          false, false};
  // Marks the rows that CheckAt leaves out when the coverage does not ask for forced ones.
  row.forced = strategy != nullptr;
  return row;
}

}  // namespace

int SearchPublic(const re_program* prog, const char* text, int32_t length, int32_t offset,
                 int nspans, re_span* spans) {
  return re_search(prog, text, length, offset, nspans, spans, nullptr);
}

int SearchPlain(const re_program* prog, const char* text, int32_t length, int32_t offset,
                int nspans, re_span* spans) {
  // With the memo off nothing bounds the backtracking, so callers have to keep the texts short for
  // expressions such as (x+x+)+y.
  return Variant<false, false, false, false>(prog, text, length, offset, nspans, spans);
}

int SearchMemoAtOnce(const re_program* prog, const char* text, int32_t length, int32_t offset,
                     int nspans, re_span* spans) {
  return Variant<true, true, true, false>(prog, text, length, offset, nspans, spans);
}

std::vector<SearchPath> BaseRows() {
  // re_search must stay first, because CheckAt measures the other rows against index 0. The two
  // flags are from_start_only and unbounded; the second is set on exactly the rows that run
  // without the memo, so a new memo-less row needs it too.
  return {
      {"re_search", Prepare<SearchPublic>, false, false},
      {"re_search with statistics", Prepare<WithStatistics>, false, false},
      {"regexec", Prepare<FromStart>, true, false},
      {"no memo", Prepare<Variant<false, false, true, false>>, false, true},
      {"memo at once", Prepare<SearchMemoAtOnce>, false, false},
      {"memo at once with statistics", Prepare<Variant<true, true, true, true>>, false, false},
      {"no plan, no memo", Prepare<SearchPlain>, false, true},
      {"no plan, no memo, with statistics", Prepare<Variant<false, false, false, true>>, false,
       true},
      {"lazy DFA, smallest cache", PrepareLazyDfa<RE_DFA_CACHE_MIN_BYTES>, false, false},
      {"lazy DFA, default cache", PrepareLazyDfa<RE_DFA_CACHE_DEFAULT_BYTES>, false, false},
  };
}

namespace {

std::vector<SearchPath> AllRows() {
  std::vector<SearchPath> rows = BaseRows();
  rows.push_back(PreparedRow("re_find", nullptr, true, false));
  rows.push_back(PreparedRow("re_find with statistics", nullptr, true, true));
  rows.push_back(PreparedRow("re_find, no scratch", nullptr, false, false));
  // Walks the strategy table up to its null end, so a strategy added there gets a row with no
  // change here. One that does not serve a program drops out when the row is prepared.
  for (int i = 0; strategy_at(i) != nullptr; ++i) {
    const char* name = strategy_at(i)->name;
    rows.push_back(PreparedRow(std::string("re_find, strategy \"") + name + "\"", name, true, false));
  }
  // The lazy DFA forced on any program it takes, its cache the smallest too.
  rows.push_back(PreparedRow("lazy DFA strategy, smallest cache", "lazy DFA, any program", true,
                             false, RE_DFA_CACHE_MIN_BYTES));
  rows.back().forced = true;
  rows.push_back(PreparedRow("reverse DFA from a literal, smallest cache",
                             "reverse DFA from a literal, any lead", true, false,
                             RE_DFA_CACHE_MIN_BYTES));
  rows.back().forced = true;
  return rows;
}

}  // namespace

const std::vector<SearchPath>& SearchPaths() {
  // Harness entries point into this vector, so it must not change once built.
  static const std::vector<SearchPath> paths = AllRows();
  return paths;
}

Outcome Run(SearchFunction fn, const re_program* prog, const std::string& text, int32_t length,
            int32_t offset, int nspans) {
  // One entry more than asked for is the guard: nspans 3 gives four entries, and the fourth must
  // still hold kUntouched afterwards. A negative nspans counts as 0, which leaves the guard alone.
  Outcome out = Untouched((nspans > 0 ? nspans : 0) + 1);
  const auto exact = ExactCopy(text);
  out.result = fn(prog, exact.get(), length, offset, nspans, out.spans.data());
  return out;
}

Outcome Reference(const re_program* prog, const std::string& text, int32_t offset) {
  Outcome out;
  // Asks for all the spans whatever nspans the rows are given; Contract then compares only as many
  // as the row was asked for.
  out.result = reference::Search(prog, text.c_str(), static_cast<int32_t>(text.size()), offset,
                                 &out.spans);
  return out;
}

// Not the Prepared class above: inside Harness members the name means this pair of a row and its
// searcher. The path is borrowed from the static table in SearchPaths.
struct Harness::Prepared {
  const SearchPath* path;
  std::unique_ptr<Searcher> searcher;
};

Harness::Harness(const re_program* prog) : prog_(prog) {
  for (const SearchPath& path : SearchPaths()) {
    std::unique_ptr<Searcher> searcher = path.prepare(prog);
    // Rows that refuse the program are skipped, so indices here need not match those of
    // SearchPaths. Index 0 is still re_search, whose prepare step gives a searcher for any
    // program.
    if (searcher != nullptr) {
      paths_.push_back(std::make_unique<Prepared>(Prepared{&path, std::move(searcher)}));
    }
  }
}

// Defaulted here because destroying paths_ needs the complete Harness::Prepared.
Harness::~Harness() = default;

namespace {

// Whether the program's must-text stands in text from offset on; a folded
// one (a case-insensitive program's) in any case of its letters.
bool MustTextStands(const re_program* prog, const std::string& text, int32_t offset) {
  // Needs a program that has a must-text, which Contract checks before calling. must_len is the
  // room offered; the returned length is what the search below goes by.
  std::vector<char> bytes(static_cast<std::size_t>(prog->must_len));
  const int32_t length = re_must_text_bytes(prog, bytes.data(), prog->must_len);
  const bool folded = re_must_text_folded(prog);
  const auto same = [folded](char c, char must) {
    const auto lower = static_cast<unsigned char>(must);
    // Setting bit 0x20 turns 'H' (0x48) into 'h' (0x68), but it also turns '[' (0x5B) into '{'
    // (0x7B). The test that the must byte is a lower-case letter keeps such pairs apart.
    return c == must || (folded && re_is_lower(lower) && (static_cast<unsigned char>(c) | 0x20) == lower);
  };
  // substr throws past the end, so offset may be at most the text's size, where the rest is empty.
  const std::string rest = text.substr(static_cast<std::size_t>(offset));
  return std::search(rest.begin(), rest.end(), bytes.begin(), bytes.begin() + length, same) !=
         rest.end();
}

// What re_search must write given the reference's answer: the groups' spans
// on a match and -1 in the rest of the nspans entries; on no match every
// entry -1, or none touched when the must-text is missing from the offset on
// or when an anchored program is searched from past the text's start (no
// attempt is made either way).
std::string Contract(const Outcome& got, const Outcome& want, const re_program* prog,
                     const std::string& text, int32_t offset) {
  const std::size_t entries = got.spans.size() - 1;
  const re_span guard = got.spans.back();
  // Looked at first, since a write past the array is a fault whatever the result was.
  if (guard.start != kUntouched || guard.end != kUntouched) {
    return "wrote an entry past nspans";
  }
  if (got.result != want.result) {
    return "result " + std::to_string(got.result) + ", the reference " +
           std::to_string(want.result);
  }
  bool untouched = true;
  for (std::size_t i = 0; i < entries; ++i) {
    untouched = untouched && got.spans[i].start == kUntouched && got.spans[i].end == kUntouched;
  }
  // With no entries the loop above leaves untouched true without having seen anything, hence the
  // test on entries. Partly written arrays fall through to the comparison below, where a leftover
  // kUntouched is reported.
  if (want.result == 0 && untouched && entries > 0) {
    const bool must_missing = prog->must_text != nullptr && !MustTextStands(prog, text, offset);
    // For "^From " searched from offset 5 no attempt can succeed, so the entries may keep their
    // filler.
    const bool no_attempt = prog->anchored != 0 && offset > 0;
    return must_missing || no_attempt ? "" : "a failed search left the entries untouched";
  }
  for (std::size_t i = 0; i < entries; ++i) {
    // On a match the entries beyond the reference's spans must be -1, and on a failed search all
    // of them.
    const re_span expected = want.result == 1 && i < want.spans.size() ? want.spans[i]
                                                                        : re_span{-1, -1};
    if (got.spans[i].start != expected.start || got.spans[i].end != expected.end) {
      return "entry " + std::to_string(i) + " is (" +
             std::to_string(got.spans[i].start) + "," + std::to_string(got.spans[i].end) +
             "), the reference (" + std::to_string(expected.start) + "," +
             std::to_string(expected.end) + ")";
    }
  }
  return "";
}

Outcome RunSearcher(Searcher& searcher, const char* text, int32_t length, int32_t offset,
                    int nspans, bool null_spans) {
  Outcome out = Untouched((nspans > 0 ? nspans : 0) + 1);
  // With null_spans the search still gets nspans, but the array stays as filled, so such outcomes
  // compare equal when their results do.
  out.result = searcher.Search(text, length, offset, nspans, null_spans ? nullptr : out.spans.data());
  return out;
}

}  // namespace

std::string Harness::CheckAt(const std::string& text, int32_t length, int32_t offset,
                             bool use_reference, const Coverage& coverage) {
  const Outcome want = use_reference ? Reference(prog_, text, offset) : Outcome{};
  if (want.result == reference::kUnreadable) {
    return "the reference cannot read the program\n";
  }
  const auto exact = ExactCopy(text);
  const int groups = prog_->group_count;
  std::string faults;
  const auto where = [&](const Prepared& p, int nspans, bool null_spans) {
    return p.path->name + " on " + Printable(text) + " from " +
           std::to_string(offset) + (length < 0 ? ", length measured" : "") + ", nspans " +
           std::to_string(nspans) + (null_spans ? " (null)" : "") + ": ";
  };
  // Every span; from the text's start also entry 0 only, half of them, none
  // (with an array and without), all asked with no array. How a search
  // writes its array does not hang on the offset.
  struct Array {
    int nspans;
    bool null_spans;
  };
  std::vector<Array> arrays = {{groups, false}};
  if (offset == 0 && coverage.span_arrays) {
    arrays.insert(arrays.end(), {{1, false}, {0, false}, {0, true}, {groups, true}});
    // Half of the spans is a new case only from three on: 3 gives 2 and 4 gives 3, while 2 would
    // give 2 again, the same as asking for all.
    if (groups > 2) {
      arrays.push_back({groups / 2 + 1, false});
    }
  }
  for (const Array& array : arrays) {
    // Starts afresh for each array, because outcomes of different nspans never compare equal.
    Outcome first;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      Prepared& p = *paths_[i];
      // Index 0 must never be skipped here, or the later rows would be compared with an empty
      // Outcome.
      if ((p.path->from_start_only && offset != 0) ||
          (p.path->unbounded && !coverage.unbounded_rows) ||
          (p.path->forced && !coverage.forced_rows)) {
        continue;
      }
      const Outcome got =
          RunSearcher(*p.searcher, exact.get(), length, offset, array.nspans, array.null_spans);
      std::string broken;
      if (i > 0) {
        // Stricter than Contract: a later row must also leave the same entries untouched as
        // re_search did. When re_search itself is wrong, the rows that are right are reported as
        // well, so read its line first.
        broken = got == first ? "" : Show(got) + ", re_search " + Show(first);
      } else if (!use_reference) {
        first = got;
        // With no reference only the guard can be judged for this row; the others still have to
        // agree with it.
        const re_span guard = got.spans.back();
        broken = guard.start == kUntouched && guard.end == kUntouched ? ""
                                                                      : "wrote an entry past nspans";
      } else if (array.null_spans) {
        // No spans were written, so only the result can be held against the reference.
        first = got;
        broken = got.result == want.result ? ""
                                           : "result " + std::to_string(got.result) +
                                                 ", the reference " + std::to_string(want.result);
      } else {
        first = got;
        broken = Contract(got, want, prog_, text, offset);
      }
      if (!broken.empty()) {
        faults += where(p, array.nspans, array.null_spans) + broken + "\n";
      }
    }
  }
  return faults;
}

std::string Harness::Check(const std::string& text, Coverage coverage) {
  std::string faults;
  const auto size = static_cast<int32_t>(text.size());
  // The text's size is itself an offset to try: three bytes give offsets 0 to 3, and at 3 an empty
  // match or an end anchor can still succeed.
  const int32_t last = coverage.every_offset ? size : 0;
  // On longer texts the rows are compared only with each other.
  const bool use_reference = coverage.reference && text.size() <= kReferenceTextLimit;
  for (int32_t offset = 0; offset <= last; ++offset) {
    if (coverage.length_given) {
      faults += CheckAt(text, size, offset, use_reference, coverage);
    }
    if (coverage.length_measured) {
      // A length of -1 makes the search find the end by the NUL. If the coverage sets neither
      // length flag, nothing runs and the answer is empty, which reads as agreement.
      faults += CheckAt(text, -1, offset, use_reference, coverage);
    }
  }
  return faults;
}

const std::vector<CompileOption>& CompileOptions() {
  // The options are bits, so the last row joins them with |. The names serve as labels, and 0 is
  // the plain dialect.
  static const std::vector<CompileOption> rows = {
      {"no options", 0},
      {"ignoring case", RE_OPT_ICASE},
      {"UTF-8", RE_OPT_UTF8},
      {"multi-line", RE_OPT_MULTILINE},
      {"every option", RE_OPT_ICASE | RE_OPT_UTF8 | RE_OPT_MULTILINE},
  };
  return rows;
}

std::string CheckExpression(const std::string& expr, const std::vector<std::string>& texts,
                            Coverage coverage, unsigned options) {
  re_program* raw = nullptr;
  const int code = re_compile_with(&raw, expr.c_str(), options, nullptr);
  // A refused expression counts as a fault, so only expressions that compile under these options
  // belong here.
  if (code != RE_OK) {
    return Printable(expr) + ": compile with options " + std::to_string(options) + " gives " +
           std::to_string(code) + "\n";
  }
  // Declared before the harness so that it is destroyed after it, as the searchers point to the
  // program.
  const std::unique_ptr<re_program, void (*)(re_program*)> prog(raw, re_release);
  // One harness serves all the texts, so caches and scratches carry over from one text to the
  // next.
  Harness harness(prog.get());
  std::string faults;
  for (const std::string& text : texts) {
    // A text on which the plain rows and the reference would backtrack
    // beyond the budget is searched from its start only, with every span.
    const bool affordable =
        fennick_budget::TextLengthCap(expr, kEveryOffsetBudget, text.size()) >= text.size();
    // Replaces the caller's coverage entirely for such a text. Above kUnboundedTextLimit even one
    // search from the start is too much for plain backtracking, so the reference and the memo-less
    // rows are left out too and the remaining rows check each other.
    Coverage costly = kFromStart;
    costly.span_arrays = false;
    if (text.size() > kUnboundedTextLimit) {
      costly.reference = false;
      costly.unbounded_rows = false;
    }
    const std::string found = harness.Check(text, affordable ? coverage : costly);
    if (!found.empty()) {
      faults += Printable(expr) + (options != 0 ? " with options " + std::to_string(options) : "") +
                ":\n" + found;
    }
  }
  return faults;
}

}  // namespace equivalence
