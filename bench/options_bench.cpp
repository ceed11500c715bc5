// The search options' cost: each expression found in the same haystack with
// and without the option, every match counted (find-all, as the comparison
// does). Case-insensitive next to case-sensitive and next to PCRE2's JIT with
// PCRE2_CASELESS; UTF-8 mode next to byte mode on a UTF-8 text. Run
// build/bench/bench/fennick_options_bench; the README in bench/ has figures.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/haystack.h"
#include "engine/engine.h"

namespace {

// The haystack with some of its words written with non-ASCII letters, about
// one word in eight, so that a UTF-8 search meets two-byte characters often.
std::string Utf8Haystack(const std::string& ascii) {
  // Each key is exactly four bytes long, which the comparison and the step of 4 below rely on; a
  // new entry must keep to that. Each replacement is five bytes, so the text grows by one byte per
  // replaced word. Keys are found anywhere, also inside longer words: "other " contains "the ".
  const char* const kWords[][2] = {{"the ", "th\xC3\xA9 "}, {"and ", "\xC3\xA4nd "},
                                   {"was ", "w\xC3\xA2s "}, {"said", "s\xC3\xA4id"},
                                   {"very", "v\xC3\xA9ry"}, {"upon", "\xC3\xBCpon"},
                                   {"with", "w\xC3\xAEth"}, {"have", "h\xC3\xA2ve"}};
  std::string text;
  text.reserve(ascii.size() + ascii.size() / 16);
  std::size_t seen = 0;
  for (std::size_t i = 0; i < ascii.size();) {
    bool replaced = false;
    for (const auto& word : kWords) {
      // The count goes up only when a key matches, because && stops before it otherwise. It is
      // shared by all keys, so every second hit is replaced, whichever word it is: the first
      // stays, the second changes.
      if (ascii.compare(i, 4, word[0]) == 0 && ++seen % 2 == 0) {
        text += word[1];
        i += 4;
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      text += ascii[i++];
    }
  }
  return text;
}

// Through a prepared matcher, as every repeated search in bench/ runs.
long CountOurs(const re_matcher* matcher, re_scratch* scratch, const std::string& text) {
  long count = 0;
  re_span span{};
  const auto length = static_cast<int32_t>(text.size());
  // offset may equal length, so that an expression able to match nothing is also tried at the very
  // end of the text.
  for (int32_t offset = 0; offset <= length;) {
    if (re_find(matcher, scratch, text.c_str(), length, offset, 1, &span, nullptr) != 1) {
      break;
    }
    ++count;
    // An empty match must be stepped over: found at 5, it would be found at 5 again for ever if
    // the search went on from its end.
    offset = span.end > span.start ? span.end : span.end + 1;
  }
  return count;
}

long CountPcre2(pcre2_code* code, pcre2_match_data* data, const std::string& text) {
  long count = 0;
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.c_str());
  for (PCRE2_SIZE offset = 0; offset <= text.size();) {
    // This call needs a pattern that was compiled by the JIT, which SearchPcre2 ensures before
    // counting. No match and an error are both negative, and either ends the count.
    if (pcre2_jit_match(code, subject, text.size(), offset, 0, data, nullptr) < 0) {
      break;
    }
    // Elements 0 and 1 are the start and end of the whole match, measured from the start of the
    // text and not from offset.
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    ++count;
    offset = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
  }
  return count;
}

// Compiling and preparing stay outside the timed loop, so only the find-all is measured. The
// library may call this several times while it settles on an iteration count, so each call builds
// and releases its own objects.
void SearchOurs(benchmark::State& state, std::string expression, unsigned options,
                const std::string* text) {
  re_program* prog = nullptr;
  if (re_compile_with(&prog, expression.c_str(), options, nullptr) != RE_OK) {
    state.SkipWithError("does not compile");
    return;
  }
  re_matcher* matcher = nullptr;
  re_scratch* scratch = nullptr;
  if (re_prepare(&matcher, prog) != RE_OK || re_scratch_new(&scratch) != RE_OK) {
    state.SkipWithError("cannot prepare");
    re_matcher_release(matcher);
    re_release(prog);
    return;
  }
  long count = 0;
  for (auto _ : state) {
    // Assigned and not added up, so the counter shows the matches of one pass and can be compared
    // between rows.
    count = CountOurs(matcher, scratch, *text);
    benchmark::DoNotOptimize(count);
  }
  state.counters["matches"] = static_cast<double>(count);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text->size()));
  re_scratch_release(scratch);
  re_matcher_release(matcher);
  re_release(prog);
}

void SearchPcre2(benchmark::State& state, std::string pattern, uint32_t flags,
                 const std::string* text) {
  int error = 0;
  PCRE2_SIZE at = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()),
                                   PCRE2_ZERO_TERMINATED, flags, &error, &at, nullptr);
  // A JIT compile returns 0 on success. Any other result, as from a library built without JIT
  // support, skips the row instead of timing something else under the JIT's name.
  if (code == nullptr || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
    state.SkipWithError("PCRE2 does not compile it");
    return;
  }
  // Sized for the pattern's groups and reused by each search, which keeps this allocation out of
  // the timing.
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  long count = 0;
  for (auto _ : state) {
    count = CountPcre2(code, data, *text);
    benchmark::DoNotOptimize(count);
  }
  state.counters["matches"] = static_cast<double>(count);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text->size()));
  pcre2_match_data_free(data);
  pcre2_code_free(code);
}

struct CaseRow {
  const char* name;
  const char* expression;  // the same in both syntaxes
};

const CaseRow kCaseRows[] = {
    {"rare literal", "Sherlock Holmes"},
    {"alternation", "Sherlock|Holmes|Watson|Irene|Adler"},
    {"word list",
     "Sherlock|Holmes|Watson|Irene|Adler|Lestrade|Moriarty|Hudson|Mycroft|Baker|Street|London"},
};

struct Utf8Row {
  const char* name;
  const char* expression;
};

// A dot stands for one byte in byte mode but for a whole character in UTF-8 mode, so the two
// counts of a row may differ: the seven dots of "w.......n" cover a two-byte letter as two dots in
// the first and as one in the second.
const Utf8Row kUtf8Rows[] = {
    {"literal", "Sherlock Holmes"}, {"non-ASCII literal", "s\xC3\xA4id"}, {"dots", "H.lm.s"},
    {"dot run", "w.......n"},       {"negated set", "[^ \n]+\xC3\xA9"},
};

}  // namespace

int main(int argc, char** argv) {
  // The registered benchmarks keep the addresses of ascii and utf8, so both must live until the
  // run is over.
  static const std::string ascii = bench::LoadHaystack();
  if (ascii.empty()) {
    std::fprintf(stderr, "options bench: no haystack (set %s)\n", bench::kHaystackEnv);
    // Ends with status 0, so a caller that goes by the exit status sees no failure when the
    // haystack is missing.
    return 0;
  }
  static const std::string utf8 = Utf8Haystack(ascii);
  for (const CaseRow& row : kCaseRows) {
    const std::string base = std::string("case/") + row.name;
    benchmark::RegisterBenchmark((base + "/fennick").c_str(), SearchOurs, row.expression, 0u,
                                 &ascii);
    benchmark::RegisterBenchmark((base + "/fennick -i").c_str(), SearchOurs, row.expression,
                                 RE_OPT_ICASE, &ascii);
    benchmark::RegisterBenchmark((base + "/pcre2-jit caseless").c_str(), SearchPcre2,
                                 row.expression, static_cast<uint32_t>(PCRE2_CASELESS), &ascii);
  }
  // Both variants search the same text, so the option is the one thing that changes within a pair.
  for (const Utf8Row& row : kUtf8Rows) {
    const std::string base = std::string("utf8/") + row.name;
    benchmark::RegisterBenchmark((base + "/fennick bytes").c_str(), SearchOurs, row.expression, 0u,
                                 &utf8);
    benchmark::RegisterBenchmark((base + "/fennick --utf8").c_str(), SearchOurs, row.expression,
                                 RE_OPT_UTF8, &utf8);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
