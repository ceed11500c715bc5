// The class-run shape (engine/class_run.h): recognising it in a program, the
// run's end found plainly or 32 bytes at a time, and the search.
#include "engine/class_run.h"

#include <cstring>

#include "engine/match_state.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define RE_CLASS_RUN_VECTORS 1
#include <immintrin.h>
#endif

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
  for (int c = 1; c < 256; ++c) {
    if (set_has(members, static_cast<unsigned char>(c))) {
      members_[c >> 3] = static_cast<uint8_t>(members_[c >> 3] | 1u << (c & 7));
      uint8_t* rows = c < 128 ? low_rows_ : high_rows_;
      rows[c & 15] = static_cast<uint8_t>(rows[c & 15] | 1u << ((c >> 4) & 7));
    }
  }
  return true;
}

std::size_t re_class_run::run_end_plain(const char* text, std::size_t length, std::size_t p) const {
  while (p < length && accepts(static_cast<unsigned char>(text[p]))) {
    ++p;
  }
  return p;
}

#ifdef RE_CLASS_RUN_VECTORS
namespace {

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

// The blocks reached the text's last 31 bytes: the plain loop goes on.
constexpr std::size_t kUnsettled = ~std::size_t{0};

// Per byte, its row (chosen by the byte's top bit) AND-ed with the bit of its
// high nibble: nonzero where the byte is a member. The mask of non-members.
__attribute__((target("avx2"))) uint32_t outsiders(__m256i bytes, __m256i low_rows,
                                                   __m256i high_rows) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                                        1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i low = _mm256_and_si256(bytes, nibble);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
  const __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(low_rows, low),
                                         _mm256_shuffle_epi8(high_rows, low), bytes);
  const __m256i member = _mm256_and_si256(row, _mm256_shuffle_epi8(bits, high));
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(member, _mm256_setzero_si256())));
}

__attribute__((target("avx2"))) std::size_t run_end_blocks(const uint8_t* low_rows,
                                                           const uint8_t* high_rows,
                                                           const char* text, std::size_t length,
                                                           std::size_t* p) {
  const __m256i lows =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low_rows)));
  const __m256i highs =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(high_rows)));
  for (; *p + 31 <= length; *p += 32) {
    const uint32_t out =
        outsiders(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + *p)), lows, highs);
    if (out != 0) {
      return *p + static_cast<std::size_t>(__builtin_ctz(out));
    }
  }
  return kUnsettled;
}

}  // namespace

std::size_t re_class_run::run_end_avx2(const char* text, std::size_t length, std::size_t p) const {
  const std::size_t found = run_end_blocks(low_rows_, high_rows_, text, length, &p);
  if (found != kUnsettled) {
    return found < length ? found : length;
  }
  return run_end_plain(text, length, p);
}

bool re_class_run::path_available(re_class_run_path path) {
  return path != re_class_run_path::avx2 || has_avx2();
}
#else
std::size_t re_class_run::run_end_avx2(const char* text, std::size_t length, std::size_t p) const {
  return run_end_plain(text, length, p);
}

bool re_class_run::path_available(re_class_run_path path) {
  return path != re_class_run_path::avx2;
}
#endif

std::size_t re_class_run::run_end(re_class_run_path path, const char* text, std::size_t length,
                                  std::size_t p) const {
  if (path == re_class_run_path::automatic) {
    path = path_available(re_class_run_path::avx2) ? re_class_run_path::avx2
                                                   : re_class_run_path::plain;
  }
  if (path == re_class_run_path::avx2 && path_available(path)) {
    return run_end_avx2(text, length, p);
  }
  return run_end_plain(text, length, p);
}

// Each head in turn: the run after it, then the tail at the longest length
// of the run that it follows. The head's first byte ends every run, so no
// byte is in the runs of two heads, and the search is linear.
bool re_class_run::find_with(re_class_run_path path, const char* text, std::size_t length,
                             std::size_t from, std::size_t* start, std::size_t* end) const {
  if (head_length_ == 0 || from > length) {
    return false;
  }
  const auto tail_stands = [&](std::size_t q) {
    return length - q >= static_cast<std::size_t>(tail_length_) &&
           std::memcmp(text + q, tail_, static_cast<std::size_t>(tail_length_)) == 0;
  };
  for (std::size_t p = from;;) {
    const char* head = find_literal(text + p, head_, static_cast<std::size_t>(head_length_));
    if (head == nullptr || static_cast<std::size_t>(head - text) + head_length_ > length) {
      return false;
    }
    const auto s = static_cast<std::size_t>(head - text);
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
