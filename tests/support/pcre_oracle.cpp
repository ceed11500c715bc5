// The PCRE2 calls of pcre_oracle.h.
#include "tests/support/pcre_oracle.h"

namespace pcre_oracle {
namespace {

// Compiles a pattern with PCRE2 and turns the result of one search into the engine's span form.
// Compile hands back an owning Code, which Search only borrows. Match data and context are made
// anew for each search and freed by these deleters on every return path.
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct ContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

}  // namespace

Code Compile(const std::string& pattern, std::string* error) {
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
  return Code(compiled);
}

int Search(const pcre2_code* code, const std::string& text, std::size_t offset, int span_count,
           uint32_t match_limit, std::vector<re_span>* spans) {
  // Sized from the pattern, the match data has room for every group, so a match does not return 0
  // for lack of space.
  const std::unique_ptr<pcre2_match_data, MatchDataFree> data(
      pcre2_match_data_create_from_pattern(code, nullptr));
  const std::unique_ptr<pcre2_match_context, ContextFree> context(
      pcre2_match_context_create(nullptr));
  if (match_limit != 0) {
    pcre2_set_match_limit(context.get(), match_limit);
  }
  // Filled before matching, so a failed search leaves every entry at -1.
  spans->assign(static_cast<std::size_t>(span_count), re_span{-1, -1});
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.c_str()), text.size(), offset,
                             0, data.get(), context.get());
  if (rc == PCRE2_ERROR_NOMATCH) {
    return 0;
  }
  // A match limit hit is -47 in PCRE2, giving -1047.
  if (rc < 0) {
    return kNoAnswer + rc;
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
  // rc is one past the highest group set: "(a)|(b)" on "a" gives 2, and group 2 keeps its -1. On
  // "b" it gives 3, with group 1 marked PCRE2_UNSET.
  for (int i = 0; i < rc && i < span_count; ++i) {
    if (ovector[2 * i] != PCRE2_UNSET) {
      (*spans)[static_cast<std::size_t>(i)] = {static_cast<int32_t>(ovector[2 * i]),
                                               static_cast<int32_t>(ovector[2 * i + 1])};
    }
  }
  return 1;
}

}  // namespace pcre_oracle
