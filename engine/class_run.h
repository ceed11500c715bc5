// Programs of the shape literal, repeated class, literal ('H[a-z]*s',
// 'Mr\.[ a-z]+son'), answered without the interpreter: find the head, take the
// longest run of the class (32 bytes at a time with AVX2 where the processor
// has it), then the tail at the run's longest length that leaves room for it,
// which is what the backtracker's longest-first repetition finds.
// Internal to the engine, its tests and benchmarks.
//
// The search's contract (re_class_run::find): the text is text[0, length),
// ending earlier at its first NUL, and text[length] is a NUL, as for
// re_search. The answer is the match that re_search gives from `from`, span 0
// only: its start and end, or no match.
#ifndef FENNICK_ENGINE_CLASS_RUN_H
#define FENNICK_ENGINE_CLASS_RUN_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/class_scan.h"
#include "engine/program.h"

// Bytes of the head and of the tail that the shape keeps; longer literals
// are left to the other strategies.
constexpr int RE_CLASS_RUN_MAX_LITERAL = 32;

enum class re_class_run_path : int { automatic, plain, avx2 };

class re_class_run {
 public:
  // True when prog is one way of LITERAL head, STAR or PLUS of a single-byte
  // node, LITERAL tail, END, with no groups, and the head's first byte is not
  // one the run accepts (so runs after two heads never overlap, and a search
  // stays linear); fills this.
  bool assign(const re_program* prog);

  // The leftmost match from `from` on: true with [start, end), or false.
  bool find(const char* text, std::size_t length, std::size_t from, std::size_t* start,
            std::size_t* end) const {
    return find_with(re_class_run_path::automatic, text, length, from, start, end);
  }
  bool find_with(re_class_run_path path, const char* text, std::size_t length, std::size_t from,
                 std::size_t* start, std::size_t* end) const;

  // The first position from p on, up to length, whose byte the run does not
  // accept; automatic measures a run of a few byte ranges sixteen bytes at a
  // time, avx2 any run 32 at a time, where the machine can.
  std::size_t run_end(re_class_run_path path, const char* text, std::size_t length,
                      std::size_t p) const;

  static bool path_available(re_class_run_path path);

 private:
  int head_length_ = 0;
  int tail_length_ = 0;
  int minimum_ = 0;           // 0 for STAR, 1 for PLUS
  bool tail_in_run_ = false;  // the tail's first byte is one the run accepts
  char head_[RE_CLASS_RUN_MAX_LITERAL] = {};
  char tail_[RE_CLASS_RUN_MAX_LITERAL] = {};
  std::size_t next_head(bool vectors, const char* text, std::size_t length, std::size_t p) const;

  re_class_scan run_ = {};  // the bytes the run accepts; NUL never
  re_class_ranges run_ranges_ = {};
  bool avx2_ = false;  // the processor has AVX2, asked once
};

// Programs of the shape repeated class, literal tail ('[a-zA-Z]+ing',
// '\\w+nn'), answered without the interpreter: the tail is searched, the
// run's start read back from it, and the match is that run at the longest
// length the tail follows, as the backtracker finds it. No match can begin
// further left: its run would need a tail before the one found. Same text
// contract as re_class_run.
class re_run_tail {
 public:
  // True when prog is one way of STAR or PLUS of a single-byte node, LITERAL
  // tail, END, with no groups.
  bool assign(const re_program* prog);

  // The leftmost match from `from` on: true with [start, end), or false.
  // vectors: the searches test many bytes at a time where the machine can.
  // tail_at: where the tail first stands from `from` on, when the caller has
  // searched it already (as the must-text), else null.
  bool find(const char* text, std::size_t length, std::size_t from, std::size_t* start,
            std::size_t* end, bool vectors = true, const char* tail_at = nullptr) const;

  // Whether the tail is these bytes.
  bool tail_is(const char* bytes, std::size_t length) const {
    return length == static_cast<std::size_t>(tail_length_) && std::memcmp(bytes, tail_, length) == 0;
  }

 private:
  int tail_length_ = 0;
  int minimum_ = 0;           // 0 for STAR, 1 for PLUS
  bool tail_in_run_ = false;  // the tail's first byte is one the run accepts
  char tail_[RE_CLASS_RUN_MAX_LITERAL] = {};
  re_class_scan run_ = {};    // the bytes the run accepts; NUL never
  re_class_ranges ranges_ = {};
};

// Programs that are one repeat of a single-byte node ('[0-9]+', '\\w*'): the
// match is the first run of its bytes from `from` on, at least one byte long
// for PLUS, and for STAR the run at `from`, empty or not. Same text contract
// as re_class_run.
class re_lone_run {
 public:
  // True when prog is one way of STAR or PLUS of a single-byte node, END.
  bool assign(const re_program* prog);

  // The leftmost match from `from` on: true with [start, end), or false.
  // vectors: the scans test many bytes at a time where the machine can.
  bool find(const char* text, std::size_t length, std::size_t from, std::size_t* start,
            std::size_t* end, bool vectors = true) const;

 private:
  int minimum_ = 0;           // 0 for STAR, 1 for PLUS
  re_class_scan run_ = {};    // the bytes the run accepts; NUL never
  re_class_ranges ranges_ = {};
};

#endif
