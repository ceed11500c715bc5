// The class-run shape (engine/class_run.h): recognising it in a program, the
// run's end found plainly or 32 bytes at a time, and the search.
#include "engine/class_run.h"

#include <cstring>

#ifdef RE_VECTOR_BOUNDED
#include <immintrin.h>
#endif

#include "engine/match_state.h"

namespace {

// The LITERAL nodes from node on, their bytes joined into `to` (up to
// RE_CLASS_RUN_MAX_LITERAL); the length, 0 when there are none or too many.
// *after is the first node after them.
int join_literals(const unsigned char* node, char* to, const unsigned char** after) {
  std::size_t length = 0;
  for (; node != nullptr && re_opcode_of(node) == LITERAL; node = re_next_node(node)) {
    const auto* operand = reinterpret_cast<const char*>(re_operand(node));
    const std::size_t n = std::strlen(operand);
    if (n > RE_CLASS_RUN_MAX_LITERAL - length) {
      return 0;
    }
    std::memcpy(to + length, operand, n);
    length += n;
  }
  *after = node;
  return static_cast<int>(length);
}

}  // namespace

bool re_class_run::assign(const re_program* prog) {
  *this = re_class_run();
  if (prog == nullptr || prog->code[0] != RE_MAGIC || prog->group_count != 1) {
    return false;
  }
  const unsigned char* way = prog->code + 1;
  const unsigned char* after_way = re_next_node(way);
  if (re_opcode_of(way) != ALT || (after_way != nullptr && re_opcode_of(after_way) == ALT)) {
    return false;
  }
  const unsigned char* run = nullptr;
  const int head_length = join_literals(re_operand(way), head_, &run);
  if (run == nullptr || (re_opcode_of(run) != STAR && re_opcode_of(run) != PLUS)) {
    *this = re_class_run();
    return false;
  }
  const unsigned char* end = nullptr;
  const int tail_length = join_literals(re_next_node(run), tail_, &end);
  if (end == nullptr || re_opcode_of(end) != END) {
    *this = re_class_run();
    return false;
  }
  re_byte_set members{};
  add_accepted(&members, re_operand(run));
  members.bits[0] &= ~uint64_t{1};
  if (head_length == 0 || tail_length == 0 ||
      set_has(members, static_cast<unsigned char>(head_[0]))) {
    *this = re_class_run();
    return false;
  }
  head_length_ = head_length;
  tail_length_ = tail_length;
  minimum_ = re_opcode_of(run) == PLUS ? 1 : 0;
  tail_in_run_ = set_has(members, static_cast<unsigned char>(tail_[0]));
  avx2_ = class_scan_vectors();
  run_ = class_scan_of(members.bits);
  run_ranges_ = class_ranges_of(members.bits);
  return true;
}

bool re_class_run::path_available(re_class_run_path path) {
  return path != re_class_run_path::avx2 || class_scan_vectors();
}

std::size_t re_class_run::run_end(re_class_run_path path, const char* text, std::size_t length,
                                  std::size_t p) const {
#ifdef RE_VECTOR_BOUNDED
  // Most runs are a word long: one test of sixteen bytes, no loop exit to mispredict.
  if (path == re_class_run_path::automatic && run_ranges_.count > 0) {
    for (; p + 15 <= length; p += 16) {
      const uint32_t outside = ~class_ranges_mask(run_ranges_, text + p) & 0xFFFFu;
      if (outside != 0) {
        return p + static_cast<std::size_t>(__builtin_ctz(outside));
      }
    }
  }
#endif
  return first_outside(run_, path != re_class_run_path::plain, text, p, length);
}

#ifdef RE_VECTOR_BOUNDED
namespace {

// The first place from p on, in blocks of 64 bytes inside the text, where the
// head's first byte or a NUL stands: that place (length for a NUL) with
// *found, or the first place not tested, within 63 bytes of length.
__attribute__((target("avx2"))) std::size_t next_head_avx2(char first, const char* text,
                                                           std::size_t length, std::size_t p,
                                                           bool* found) {
  const __m256i want = _mm256_set1_epi8(first);
  const __m256i zero = _mm256_setzero_si256();
  for (; p + 63 <= length; p += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p + 32));
    const __m256i hits_a = _mm256_or_si256(_mm256_cmpeq_epi8(a, want), _mm256_cmpeq_epi8(a, zero));
    const __m256i hits_b = _mm256_or_si256(_mm256_cmpeq_epi8(b, want), _mm256_cmpeq_epi8(b, zero));
    if (_mm256_testz_si256(_mm256_or_si256(hits_a, hits_b), _mm256_or_si256(hits_a, hits_b))) {
      continue;
    }
    const uint64_t mask =
        static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hits_a))) |
        static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hits_b))) << 32;
    const std::size_t at = p + static_cast<std::size_t>(__builtin_ctzll(mask));
    *found = true;
    return text[at] == '\0' ? length : at;
  }
  return p;
}

}  // namespace
#endif

// The first place from p on where the head's first byte stands, or length
// when none does before the text's end (a NUL ends it early). Blocks of 64
// bytes, then 16, while they lie inside the text; then byte by byte.
std::size_t re_class_run::next_head(bool vectors, const char* text, std::size_t length,
                                    std::size_t p) const {
  const char first = head_[0];
#ifdef RE_VECTOR_BOUNDED
  if (vectors && avx2_) {
    bool found = false;
    p = next_head_avx2(first, text, length, p, &found);
    if (found) {
      return p;
    }
  }
  if (vectors) {
    const __m128i want = _mm_set1_epi8(first);
    const __m128i zero = _mm_setzero_si128();
    const auto hits = [&](std::size_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      return _mm_or_si128(_mm_cmpeq_epi8(bytes, want), _mm_cmpeq_epi8(bytes, zero));
    };
    const auto found = [&](std::size_t at) { return text[at] == '\0' ? length : at; };
    for (; p + 63 <= length; p += 64) {
      const __m128i a = hits(p);
      const __m128i b = hits(p + 16);
      const __m128i c = hits(p + 32);
      const __m128i d = hits(p + 48);
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) {
        continue;
      }
      const uint64_t mask = static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(a))) |
                            static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(b))) << 16 |
                            static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(c))) << 32 |
                            static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(d))) << 48;
      return found(p + static_cast<std::size_t>(__builtin_ctzll(mask)));
    }
    for (; p + 15 <= length; p += 16) {
      const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(hits(p)));
      if (mask != 0) {
        return found(p + static_cast<std::size_t>(__builtin_ctz(mask)));
      }
    }
  }
#else
  (void)vectors;
#endif
  for (; p < length && text[p] != '\0'; ++p) {
    if (text[p] == first) {
      return p;
    }
  }
  return length;
}

// Each head in turn: the run after it, then the tail at the longest length
// of the run that it follows. The head's first byte ends every run, so no
// byte is in the runs of two heads, and the search is linear.
bool re_class_run::find_with(re_class_run_path path, const char* text, std::size_t length,
                             std::size_t from, std::size_t* start, std::size_t* end) const {
  if (head_length_ == 0 || from > length) {
    return false;
  }
  // The first byte alone rules out most places; the text's byte at length is its NUL.
  const auto tail_stands = [&](std::size_t q) {
    return text[q] == tail_[0] && length - q >= static_cast<std::size_t>(tail_length_) &&
           std::memcmp(text + q + 1, tail_ + 1, static_cast<std::size_t>(tail_length_ - 1)) == 0;
  };
  const auto rest = static_cast<std::size_t>(head_length_ - 1);
  for (std::size_t p = from;;) {
    const std::size_t s = next_head(path != re_class_run_path::plain, text, length, p);
    if (s >= length || length - s < static_cast<std::size_t>(head_length_)) {
      return false;
    }
    if (std::memcmp(text + s + 1, head_ + 1, rest) != 0) {
      p = s + 1;
      continue;
    }
    const std::size_t q = s + static_cast<std::size_t>(head_length_);
    const std::size_t e = run_end(path, text, length, q);
    // Without the tail's first byte in the run, only the longest length leaves it room.
    std::size_t shortest = tail_in_run_ ? q + static_cast<std::size_t>(minimum_) : e;
    for (std::size_t t = e + 1; t-- > shortest;) {
      if (t >= q + static_cast<std::size_t>(minimum_) && tail_stands(t)) {
        *start = s;
        *end = t + static_cast<std::size_t>(tail_length_);
        return true;
      }
    }
    p = s + 1;
  }
}

// ---- a run and a tail ---------------------------------------------------------------

bool re_run_tail::assign(const re_program* prog) {
  *this = re_run_tail();
  if (prog == nullptr || prog->code[0] != RE_MAGIC || prog->group_count != 1) {
    return false;
  }
  const unsigned char* way = prog->code + 1;
  const unsigned char* after_way = re_next_node(way);
  if (re_opcode_of(way) != ALT || (after_way != nullptr && re_opcode_of(after_way) == ALT)) {
    return false;
  }
  const unsigned char* run = re_operand(way);
  const int opcode = re_opcode_of(run);
  if ((opcode != STAR && opcode != PLUS) || !is_single_character(re_operand(run))) {
    return false;
  }
  const unsigned char* end = nullptr;
  const int tail_length = join_literals(re_next_node(run), tail_, &end);
  if (tail_length == 0 || end == nullptr || re_opcode_of(end) != END) {
    *this = re_run_tail();
    return false;
  }
  re_byte_set members{};
  add_accepted(&members, re_operand(run));
  members.bits[0] &= ~uint64_t{1};
  tail_length_ = tail_length;
  minimum_ = opcode == PLUS ? 1 : 0;
  tail_in_run_ = set_has(members, static_cast<unsigned char>(tail_[0]));
  run_ = class_scan_of(members.bits);
  ranges_ = class_ranges_of(members.bits);
  return true;
}

// Each place q where the tail stands, at least the run's least length past
// where the search stands: the run that ends at q begins at its first member
// on the way back, and when it is long enough the match begins there.
// Otherwise no start before q uses this tail, and the search goes on from q;
// each byte is read back at most once.
bool re_run_tail::find(const char* text, std::size_t length, std::size_t from, std::size_t* start,
                       std::size_t* end, bool vectors, const char* tail_at) const {
  if (tail_length_ == 0 || from > length) {
    return false;
  }
  const auto minimum = static_cast<std::size_t>(minimum_);
  const auto tail_stands = [&](std::size_t q) {
    return text[q] == tail_[0] && length - q >= static_cast<std::size_t>(tail_length_) &&
           std::memcmp(text + q + 1, tail_ + 1, static_cast<std::size_t>(tail_length_ - 1)) == 0;
  };
  for (std::size_t p = from; length - p >= minimum;) {
    if (text[p] == '\0') {
      return false;  // the text ends here, and the tail is searched from past p
    }
    const char* found =
        tail_at != nullptr && tail_at >= text + p + minimum ? tail_at
        : vectors ? find_literal_within(text + p + minimum, text + length, tail_,
                                      static_cast<std::size_t>(tail_length_))
                : find_literal_within_plain(text + p + minimum, text + length, tail_,
                                            static_cast<std::size_t>(tail_length_));
    if (found == nullptr) {
      return false;
    }
    const auto q = static_cast<std::size_t>(found - text);
    std::size_t s = q;
    while (s > p && run_.has(static_cast<unsigned char>(text[s - 1]))) {
      --s;
    }
    if (s + minimum > q) {
      p = q;
      continue;
    }
    // The run from s reaches q at least; the longest length the tail follows.
    std::size_t e = q;
    bool measured = false;
#ifdef RE_VECTOR_BOUNDED
    if (vectors && ranges_.count > 0 && e + 15 <= length) {
      const uint32_t outside = ~class_ranges_mask(ranges_, text + e) & 0xFFFFu;
      measured = outside != 0;
      e += measured ? static_cast<std::size_t>(__builtin_ctz(outside)) : 16;
    }
#endif
    if (!measured) {
      e = first_outside(run_, vectors, text, e, length);
    }
    const std::size_t shortest = tail_in_run_ ? s + minimum : e;
    for (std::size_t t = e + 1; t-- > shortest;) {
      if (tail_stands(t)) {
        *start = s;
        *end = t + static_cast<std::size_t>(tail_length_);
        return true;
      }
    }
    return false;  // only a damaged plan: t = q holds
  }
  return false;
}

// ---- one repeat ---------------------------------------------------------------------

bool re_lone_run::assign(const re_program* prog) {
  *this = re_lone_run();
  if (prog == nullptr || prog->code[0] != RE_MAGIC || prog->group_count != 1) {
    return false;
  }
  const unsigned char* way = prog->code + 1;
  const unsigned char* after_way = re_next_node(way);
  if (re_opcode_of(way) != ALT || (after_way != nullptr && re_opcode_of(after_way) == ALT)) {
    return false;
  }
  const unsigned char* run = re_operand(way);
  const int opcode = re_opcode_of(run);
  const unsigned char* end = re_next_node(run);
  if ((opcode != STAR && opcode != PLUS) || !is_single_character(re_operand(run)) ||
      end == nullptr || re_opcode_of(end) != END) {
    return false;
  }
  re_byte_set members{};
  add_accepted(&members, re_operand(run));
  members.bits[0] &= ~uint64_t{1};
  minimum_ = opcode == PLUS ? 1 : 0;
  run_ = class_scan_of(members.bits);
  ranges_ = class_ranges_of(members.bits);
  return true;
}

bool re_lone_run::find(const char* text, std::size_t length, std::size_t from, std::size_t* start,
                       std::size_t* end, bool vectors) const {
  if (from > length) {
    return false;
  }
  std::size_t p = from;
  if (minimum_ > 0) {
    p = first_inside(run_, vectors, text, p, length);
    if (p >= length || text[p] == '\0') {
      return false;
    }
  }
  std::size_t e = p;
#ifdef RE_VECTOR_BOUNDED
  // Most runs are short: sixteen bytes at a time before the longer scan.
  if (vectors && ranges_.count > 0 && e + 15 <= length) {
    const uint32_t outside = ~class_ranges_mask(ranges_, text + e) & 0xFFFFu;
    if (outside != 0) {
      *start = p;
      *end = e + static_cast<std::size_t>(__builtin_ctz(outside));
      return true;
    }
    e += 16;
  }
#endif
  *start = p;
  *end = first_outside(run_, vectors, text, e, length);
  return true;
}
