// The one-pass shape (engine/one_pass.h): the program read into steps, the
// check that no repeat needs a shorter run, and the match at a position.
#include "engine/one_pass.h"

#include <cstring>

#include "engine/match_state.h"

namespace {

int group_of(const unsigned char* node, int compact_base, int operand_opcode) {
  const int opcode = re_opcode_of(node);
  return opcode == operand_opcode ? static_cast<signed char>(*re_operand(node))
                                  : opcode - compact_base;
}

}  // namespace

bool re_one_pass::assign(const re_program* prog) {
  *this = re_one_pass();
  if (prog == nullptr || prog->code[0] != RE_MAGIC || prog->group_count < 2 ||
      prog->group_count > RE_ONE_PASS_MAX_GROUPS) {
    return false;
  }
  int used_bytes = 0;
  const unsigned char* node = prog->code + 1;
  while (node != nullptr && re_opcode_of(node) != END) {
    const int opcode = re_opcode_of(node);
    if (opcode == EMPTY) {
      node = re_next_node(node);
      continue;
    }
    if (opcode == ALT) {
      const unsigned char* next = re_next_node(node);
      if (next != nullptr && re_opcode_of(next) == ALT) {
        *this = re_one_pass();
        return false;  // a choice
      }
      node = re_operand(node);
      continue;
    }
    if (count_ == RE_ONE_PASS_MAX_STEPS) {
      *this = re_one_pass();
      return false;
    }
    step& s = steps_[count_];
    s = step{};
    if (is_group_open(opcode) || is_group_close(opcode)) {
      const bool open = is_group_open(opcode);
      const int group = open ? group_of(node, GROUP_OPEN_1 - 1, GROUP_OPEN)
                             : group_of(node, GROUP_CLOSE_1 - 1, GROUP_CLOSE);
      if (group <= 0 || group >= prog->group_count) {
        *this = re_one_pass();
        return false;
      }
      // Recorded as the place reached after the steps so far: no step of its own.
      (open ? open_at_ : close_at_)[group] = static_cast<int8_t>(count_);
      node = re_next_node(node);
      continue;
    } else if (opcode == LITERAL) {
      const auto* operand = reinterpret_cast<const char*>(re_operand(node));
      const std::size_t n = std::strlen(operand);
      if (n == 0 || n > static_cast<std::size_t>(RE_ONE_PASS_MAX_BYTES - used_bytes)) {
        *this = re_one_pass();
        return false;
      }
      std::memcpy(bytes_ + used_bytes, operand, n);
      s.what = kBytes;
      s.length = static_cast<uint8_t>(n);
      s.offset = static_cast<uint16_t>(used_bytes);
      used_bytes += static_cast<int>(n);
    } else if (is_single_character(node) || opcode == STAR || opcode == PLUS) {
      const bool run = opcode == STAR || opcode == PLUS;
      re_byte_set accepted{};
      add_accepted(&accepted, run ? re_operand(node) : node);
      accepted.bits[0] &= ~uint64_t{1};
      std::memcpy(sets_[count_].bits, accepted.bits, sizeof accepted.bits);
      ranges_[count_] = class_ranges_of(accepted.bits);
      s.what = run ? kRun : kOne;
      s.minimum = opcode == PLUS ? 1 : 0;
      s.offset = static_cast<uint16_t>(count_);
    } else {
      *this = re_one_pass();
      return false;  // an assertion, a loop
    }
    ++count_;
    node = re_next_node(node);
  }
  if (node == nullptr) {
    *this = re_one_pass();
    return false;
  }
  group_count_ = prog->group_count;
  for (int g = 1; g < group_count_; ++g) {
    if (open_at_[g] < 0 || close_at_[g] < 0) {
      *this = re_one_pass();
      return false;  // a group without both its nodes: only a damaged program
    }
  }
  // What may begin the steps from i on, and whether they can match nothing.
  const auto follow = [&](int i, byte_set* first) {
    *first = byte_set{};
    for (int j = i; j < count_; ++j) {
      const step& s = steps_[j];
      if (s.what == kBytes) {
        const auto c = static_cast<unsigned char>(bytes_[s.offset]);
        first->bits[c >> 6] |= uint64_t{1} << (c & 63);
        return false;
      }
      for (int w = 0; w < 4; ++w) {
        first->bits[w] |= sets_[s.offset].bits[w];
      }
      if (s.what == kOne || s.minimum > 0) {
        return false;
      }
    }
    return true;
  };
  for (int i = 0; i < count_; ++i) {
    byte_set after;
    if (steps_[i].what == kRun && !follow(i + 1, &after)) {
      const byte_set& run = sets_[steps_[i].offset];
      for (int w = 0; w < 4; ++w) {
        if ((run.bits[w] & after.bits[w]) != 0) {
          *this = re_one_pass();
          return false;  // a shorter run might let what follows match
        }
      }
    }
  }
  byte_set first;
  if (follow(0, &first)) {
    *this = re_one_pass();
    return false;  // the program can match the empty text
  }
  first_ = class_scan_of(first.bits);
  first_ranges_ = class_ranges_of(first.bits);
  if (count_ > 0 && steps_[0].what == kBytes) {
    lead_ = 0;
  }
  return true;
}

namespace {

// The end of the run of set's bytes from p on, up to length: sixteen bytes
// at a time while they lie inside the text (its NUL, never a member, ends
// any run), so that a short run costs no mispredicted loop exit.
template <bool kVectors>
std::size_t run_end(const uint64_t* set, const re_class_ranges& ranges, const char* text,
                    std::size_t length, std::size_t p) {
#ifdef RE_VECTOR_BOUNDED
  if (kVectors && ranges.count > 0) {
    for (; p + 15 <= length; p += 16) {
      const uint32_t outside = ~class_ranges_mask(ranges, text + p) & 0xFFFFu;
      if (outside != 0) {
        return p + static_cast<std::size_t>(__builtin_ctz(outside));
      }
    }
  }
#else
  (void)ranges;
#endif
  for (; p < length; ++p) {
    const auto c = static_cast<unsigned char>(text[p]);
    if (((set[c >> 6] >> (c & 63)) & 1) == 0) {
      break;
    }
  }
  return p;
}

}  // namespace

template <bool kVectors>
bool re_one_pass::match_from(const char* text, std::size_t length, std::size_t s, int nspans,
                             re_span* spans, std::size_t* work) const {
  // reached[i]: the place before step i; the groups' spans are read from it.
  std::size_t reached[RE_ONE_PASS_MAX_STEPS + 1];
  // The bytes examined, counted here and added once: a store through work
  // at each step could be a store into the text, as far as the compiler knows.
  std::size_t examined = 0;
  const auto fail = [&] {
    *work += examined;
    return false;
  };
  std::size_t p = s;
  for (int i = 0; i < count_; ++i) {
    const step& st = steps_[i];
    reached[i] = p;
    switch (st.what) {
      case kBytes:
        examined += st.length;
        // The first byte alone rules out most places; text[length] is the NUL.
        if (text[p] != bytes_[st.offset] ||
            (st.length > 1 && (length - p < st.length ||
                               std::memcmp(text + p + 1, bytes_ + st.offset + 1,
                                           st.length - 1u) != 0))) {
          return fail();
        }
        p += st.length;
        break;
      case kOne:
        ++examined;
        if (p >= length || !has(sets_[st.offset], static_cast<unsigned char>(text[p]))) {
          return fail();
        }
        ++p;
        break;
      case kRun: {
        const std::size_t from = p;
        p = run_end<kVectors>(sets_[st.offset].bits, ranges_[st.offset], text, length, p);
        examined += p - from + 1;
        if (p - from < st.minimum) {
          return fail();
        }
        break;
      }
    }
  }
  reached[count_] = p;
  *work += examined;
  if (spans != nullptr) {
    for (int i = 0; i < nspans; ++i) {
      spans[i] = i == 0 ? re_span{static_cast<int32_t>(s), static_cast<int32_t>(p)}
                 : i < group_count_
                     ? re_span{static_cast<int32_t>(reached[open_at_[i]]),
                               static_cast<int32_t>(reached[close_at_[i]])}
                     : re_span{-1, -1};
    }
  }
  return true;
}

// Where the next candidate from p on stands, length when none: the
// literal every match begins with where there is one, else a byte that may
// begin a match. Either search stops at the text's NUL.
std::size_t re_one_pass::next_candidate(const char* text, std::size_t length, std::size_t p,
                                        bool vectors) const {
  if (lead_ < 0) {
    const std::size_t at = first_inside(first_, vectors, text, p, length);
    return at < length && text[at] != '\0' ? at : length;
  }
  const step& lead = steps_[lead_];
  const char* literal = bytes_ + lead.offset;
  const char* at = vectors ? find_literal(text + p, literal, lead.length)
                           : find_literal_plain(text + p, literal, lead.length);
  return at != nullptr ? static_cast<std::size_t>(at - text) : length;
}

int re_one_pass::find(const char* text, std::size_t length, std::size_t from, int nspans,
                      re_span* spans, std::size_t budget, std::size_t* resume, bool vectors) const {
  return vectors ? find_from<true>(text, length, from, nspans, spans, budget, resume)
                 : find_from<false>(text, length, from, nspans, spans, budget, resume);
}

template <bool kVectors>
int re_one_pass::find_from(const char* text, std::size_t length, std::size_t from, int nspans,
                           re_span* spans, std::size_t budget, std::size_t* resume) const {
  std::size_t work = 0;
#ifdef RE_VECTOR_BOUNDED
  // The candidates of sixteen bytes at once, each tried in turn: no scan
  // starts again after each failed pass. A NUL among them ends the text. The
  // last block ends at the text's NUL, its bits before p cleared.
  if (kVectors && lead_ < 0 && first_ranges_.count > 0 && length >= 16) {
    const auto try_block = [&](std::size_t block, uint32_t window, std::size_t* at) {
      uint32_t hits =
          window & (class_ranges_mask(first_ranges_, text + block) | nul_mask(text + block));
      for (; hits != 0; hits &= hits - 1) {
        *at = block + static_cast<std::size_t>(__builtin_ctz(hits));
        if (*at >= length || text[*at] == '\0') {
          return 0;
        }
        if (work > budget) {
          return -1;
        }
        if (match_from<true>(text, length, *at, nspans, spans, &work)) {
          return 1;
        }
      }
      return 2;  // on to the next block
    };
    std::size_t p = from;
    std::size_t at = from;
    for (; p + 15 <= length; p += 16) {
      const int result = try_block(p, 0xFFFFu, &at);
      if (result != 2) {
        *resume = at;
        return result;
      }
    }
    const int result =
        p <= length ? try_block(length - 15, (0xFFFFu << (p - (length - 15))) & 0xFFFFu, &at) : 2;
    *resume = at;
    return result == 2 ? 0 : result;
  }
#endif
  for (std::size_t p = next_candidate(text, length, from, kVectors); p < length;
       p = next_candidate(text, length, p + 1, kVectors)) {
    if (work > budget) {
      *resume = p;
      return -1;
    }
    if (match_from<kVectors>(text, length, p, nspans, spans, &work)) {
      return 1;
    }
  }
  return 0;
}
