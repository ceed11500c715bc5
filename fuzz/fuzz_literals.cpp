// Fuzz target: the literal set's every path against a naive leftmost-first
// search, and the shapes answered without the interpreter (a program's
// expansion into literals, the class run, a run before a tail, one repeat
// alone, the one-pass groups) against
// re_search. Input: HEAD NUL TEXT. HEAD is read twice: split at line feeds
// into literals, and as an expression.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/literal_set.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/shapes.h"

namespace {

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
  re_literal_set set;
  if (!shapes::AssignWords(&set, words)) {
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
  const shapes::Shapes takers(prog);
  for (int32_t offset = 0; takers.any() && offset <= size; ++offset) {
    re_span want[shapes::kSpans];
    const int matched = re_search(prog, exact.get(), size, offset, shapes::kSpans, want, nullptr);
    if (matched < 0) {
      continue;
    }
    const std::string disagreement = takers.Disagreement(
        exact.get(), text.size(), static_cast<std::size_t>(offset), matched, want);
    if (!disagreement.empty()) {
      fennick_fuzz::Fault("the shapes disagree with re_search: " + disagreement, expr, text);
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
