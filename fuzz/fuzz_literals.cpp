// Fuzz target: the literal set's every path against a naive leftmost-first
// search, and the shapes answered without the interpreter (a program's
// expansion into literals, the class run, the one-pass groups) against
// re_search. Input: HEAD NUL TEXT. HEAD is read twice: split at line feeds
// into literals, and as an expression.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/class_run.h"
#include "engine/engine.h"
#include "engine/literal_set.h"
#include "engine/one_pass.h"
#include "fuzz/fuzz_support.h"

namespace {

// Spans compared for a one-pass program: its groups and one entry past them.
constexpr int kMaxSpans = RE_ONE_PASS_MAX_GROUPS + 1;

std::vector<std::string> SplitLines(const std::string& head) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin <= head.size() && lines.size() <= RE_LITSET_MAX) {
    std::size_t end = head.find('\n', begin);
    if (end == std::string::npos) {
      end = head.size();
    }
    if (end > begin) {
      lines.push_back(head.substr(begin, end - begin));
    }
    begin = end + 1;
  }
  return lines;
}

// Every hit from the text's start on, each search going on past the last
// hit's start, as "start/literal" words; the text ends at length or a NUL.
std::string NaiveHits(const std::vector<std::string>& words, const std::string& text) {
  std::string out;
  for (std::size_t p = 0; p < text.size() && text[p] != '\0'; ++p) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (text.compare(p, words[i].size(), words[i]) == 0) {
        out += std::to_string(p) + "/" + std::to_string(i) + " ";
        break;
      }
    }
  }
  return out;
}

std::string SetHits(const re_literal_set& set, re_litset_path path, const char* text,
                    std::size_t length) {
  std::string out;
  re_litset_hit hit{};
  for (std::size_t from = 0; set.find_with(path, text, length, from, &hit); from = hit.start + 1) {
    out += std::to_string(hit.start) + "/" + std::to_string(hit.literal) + " ";
  }
  return out;
}

void CheckSet(const std::string& head, const std::string& text) {
  const std::vector<std::string> words = SplitLines(head);
  std::vector<const char*> pointers;
  std::vector<int> lengths;
  for (const std::string& w : words) {
    pointers.push_back(w.data());
    lengths.push_back(static_cast<int>(w.size()));
  }
  re_literal_set set;
  if (!set.assign(pointers.data(), lengths.data(), static_cast<int>(words.size()))) {
    return;
  }
  // text[length] may be read and is no NUL here: a search that used it would show.
  std::vector<char> block(text.begin(), text.end());
  block.push_back('x');
  const std::string want = NaiveHits(words, text);
  for (const re_litset_path path : {re_litset_path::plain, re_litset_path::rare_bytes,
                                    re_litset_path::ssse3, re_litset_path::avx2}) {
    if (re_literal_set::path_available(path) &&
        SetHits(set, path, block.data(), text.size()) != want) {
      fennick_fuzz::Fault("a literal set path disagrees with the naive search", head, text);
    }
  }
}

// The shapes against re_search from every offset: span 0, or every group.
void CheckShapes(const std::string& expr, const std::string& full_text) {
  re_program* prog = nullptr;
  if (re_compile(&prog, expr.c_str()) != RE_OK) {
    return;
  }
  const std::string text = full_text.substr(0, full_text.find('\0'));
  const fennick_fuzz::ExactText exact(text);
  const auto size = static_cast<int32_t>(text.size());
  re_literal_expansion expansion{};
  re_literal_set set;
  bool expanded = re_expand_literals(prog, &expansion) && expansion.whole;
  if (expanded) {
    const char* pointers[RE_LITSET_MAX];
    for (int i = 0; i < expansion.count; ++i) {
      pointers[i] = expansion.bytes[i];
    }
    expanded = set.assign(pointers, expansion.lengths, expansion.count, expansion.folds);
  }
  re_class_run run;
  const bool ran = run.assign(prog);
  re_one_pass pass;
  const bool passed = pass.assign(prog);
  for (int32_t offset = 0; (expanded || ran || passed) && offset <= size; ++offset) {
    re_span want[kMaxSpans];
    const int matched = re_search(prog, exact.get(), size, offset, kMaxSpans, want, nullptr);
    if (matched < 0) {
      continue;
    }
    if (expanded) {
      re_litset_hit hit{};
      const bool found = set.find(exact.get(), text.size(), static_cast<std::size_t>(offset), &hit);
      if (found != (matched == 1) ||
          (found &&
           (static_cast<int32_t>(hit.start) != want[0].start ||
            static_cast<int32_t>(hit.start) + expansion.lengths[hit.literal] != want[0].end))) {
        fennick_fuzz::Fault("the expansion's literal set disagrees with re_search", expr, text);
      }
    }
    if (ran) {
      std::size_t start = 0;
      std::size_t end = 0;
      const bool found =
          run.find(exact.get(), text.size(), static_cast<std::size_t>(offset), &start, &end);
      if (found != (matched == 1) || (found && (static_cast<int32_t>(start) != want[0].start ||
                                                static_cast<int32_t>(end) != want[0].end))) {
        fennick_fuzz::Fault("the class run disagrees with re_search", expr, text);
      }
    }
    if (passed) {
      re_span got[kMaxSpans];
      std::size_t resume = 0;
      const int found = pass.find(exact.get(), text.size(), static_cast<std::size_t>(offset),
                                  kMaxSpans, got, ~std::size_t{0}, &resume);
      bool same = found == matched;
      for (int i = 0; same && matched == 1 && i < kMaxSpans; ++i) {
        same = got[i].start == want[i].start && got[i].end == want[i].end;
      }
      if (!same) {
        fennick_fuzz::Fault("the one-pass groups disagree with re_search", expr, text);
      }
    }
  }
  re_release(prog);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fennick_fuzz::Split split = fennick_fuzz::SplitAtNul(data, size);
  CheckSet(split.head, split.rest);
  CheckShapes(split.head, split.rest);
  return 0;
}
