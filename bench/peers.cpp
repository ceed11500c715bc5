// The peer engines. Each is set to our engine's semantics where they differ
// by default: '.' also matches a line feed, '$' only at the end of the text,
// '^' only at its start, bytes rather than UTF-8.
#include <cstdint>

#include "bench/peers.h"

// The macro must be defined before pcre2.h is included: with 8, the generic pcre2_ names mean the
// 8-bit library and PCRE2_SPTR points to single bytes, which the casts from char below rely on.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <re2/re2.h>
#include <regex.h>

#include <boost/regex.hpp>
#include <regex>
#include <stdexcept>

namespace bench {

volatile long g_group_sink = 0;

namespace {

// Groups read per match, as in ours.h.
constexpr int kMaxGroups = 16;

// Serves both PCRE2 columns, with jit_ fixed at construction. It owns code_ and data_, and a
// successful Compile must come before CountAll or Search, since both write their match into data_.
class Pcre2Engine final : public Engine {
 public:
  explicit Pcre2Engine(bool jit) : jit_(jit) {}
  ~Pcre2Engine() override { Release(); }
  const char* Name() const override { return jit_ ? "pcre2-jit" : "pcre2"; }

  bool Compile(const std::string& pattern) override {
    Release();
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY, &error, &error_offset, nullptr);
    if (code_ == nullptr) {
      return false;
    }
    // A JIT failure refuses the pattern instead of falling back to the interpreter, so the
    // pcre2-jit column never shows interpreter times. The compiled code_ stays held until the next
    // Release.
    if (jit_ && pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) != 0) {
      return false;
    }
    // Sizing the match data from the pattern gives it a pair for every group, so a match never
    // returns 0, PCRE2's sign of too few pairs.
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    return data_ != nullptr;
  }

  long CountAll(const char* text, std::size_t len, bool read_groups) override {
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text);
    return CountMatches(len, [&](std::size_t offset, std::size_t* start, std::size_t* end) {
      const int rc = Match(subject, len, offset);
      if (rc == PCRE2_ERROR_NOMATCH) {
        return 0;
      }
      if (rc < 0) {
        return -1;
      }
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
      if (read_groups) {
        // rc is one more than the highest group that took part. For (a)|(b), matching "a" gives 2
        // and group 2 is not visited; matching "b" gives 3, and the unset group 1 holds
        // PCRE2_UNSET twice, whose unsigned sum wraps and adds -2.
        for (int i = 0; i < rc; ++i) {
          g_group_sink = g_group_sink + static_cast<long>(ov[2 * i] + ov[2 * i + 1]);
        }
      }
      *start = ov[0];
      *end = ov[1];
      return 1;
    });
  }

  Outcome Search(const char* text, std::size_t len) override {
    const int rc = Match(reinterpret_cast<PCRE2_SPTR>(text), len, 0);
    return rc >= 0                     ? Outcome::kMatch
           : rc == PCRE2_ERROR_NOMATCH ? Outcome::kNoMatch
                                       : Outcome::kGaveUp;
  }

 private:
  // The whole subject goes in with an offset, not a shortened pointer, so '^' and lookbehind still
  // see the text before the offset. PCRE2_NO_JIT pins the other branch to the interpreter.
  int Match(PCRE2_SPTR subject, std::size_t len, std::size_t offset) {
    return jit_ ? pcre2_jit_match(code_, subject, len, offset, 0, data_, nullptr)
                : pcre2_match(code_, subject, len, offset, PCRE2_NO_JIT, data_, nullptr);
  }
  // Both free functions accept null and the pointers are cleared, so this may run before any
  // Compile, after one that failed halfway, or twice in a row.
  void Release() {
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
    data_ = nullptr;
    code_ = nullptr;
  }

  bool jit_;
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

class Re2Engine final : public Engine {
 public:
  const char* Name() const override { return "re2"; }

  bool Compile(const std::string& pattern) override {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_dot_nl(true);
    options.set_log_errors(false);
    // RE2 reports a bad pattern through ok() and does not throw, so a refused pattern leaves a
    // non-null re_ that must not be searched.
    re_ = std::make_unique<RE2>(pattern, options);
    return re_->ok();
  }

  long CountAll(const char* text, std::size_t len, bool read_groups) override {
    // RE2's group count leaves out the whole match, hence the 1: three groups give 4 spans, and
    // twenty give 21, cut to the 16 that found can hold.
    const int groups = read_groups ? std::min(1 + re_->NumberOfCapturingGroups(), kMaxGroups) : 1;
    re2::StringPiece whole(text, len);
    re2::StringPiece found[kMaxGroups];
    long count = 0;
    std::size_t offset = 0;
    while (offset <= len && re_->Match(whole, offset, len, RE2::UNANCHORED, found, groups)) {
      ++count;
      if (read_groups) {
        for (int i = 0; i < groups; ++i) {
          // A group that took no part has null data, from which no offset can be taken. For the
          // others the sum equals start plus end: a group at 5 of length 3 adds 5 + 5 + 3 = 13,
          // the same as 5 + 8.
          if (found[i].data() != nullptr) {
            const long start = found[i].data() - text;
            g_group_sink = g_group_sink + start + start + static_cast<long>(found[i].size());
          }
        }
      }
      const std::size_t end = static_cast<std::size_t>(found[0].data() - text) + found[0].size();
      // The same step as in CountMatches: a match over [4, 7) goes on from 7, an empty one at 4
      // from 5. An empty match at len gives len + 1, which ends the loop.
      offset = found[0].empty() ? end + 1 : end;
    }
    return count;
  }

  Outcome Search(const char* text, std::size_t len) override {
    // Asking for no submatches lets RE2 settle whether there is a match without working out where
    // it lies.
    return re_->Match(re2::StringPiece(text, len), 0, len, RE2::UNANCHORED, nullptr, 0)
               ? Outcome::kMatch
               : Outcome::kNoMatch;
  }

 private:
  std::unique_ptr<RE2> re_;
};

// Boost.Regex and std::regex share one search interface; argument-dependent
// lookup picks each library's regex_search. Only the name, the syntax options
// and the flags for a search that goes on after an earlier match differ.
template <class Regex, class Match, class MatchFlags>
class IteratorRegexEngine final : public Engine {
 public:
  using Syntax = typename Regex::flag_type;

  IteratorRegexEngine(const char* name, Syntax syntax, MatchFlags later)
      : name_(name), syntax_(syntax), later_(later) {}

  const char* Name() const override { return name_; }

  bool Compile(const std::string& pattern) override {
    try {
      re_.assign(pattern, syntax_);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  // Each search gets the range from at to end, so the library would take at for the start of the
  // text. The later_ flags tell it that the byte before at can be read, which keeps '^' from
  // matching there. The first search must run without them, as nothing precedes text.
  long CountAll(const char* text, std::size_t len, bool read_groups) override {
    const char* const end = text + len;
    const char* at = text;
    MatchFlags flags{};
    Match m;
    long count = 0;
    try {
      while (at <= end && regex_search(at, end, m, re_, flags)) {
        ++count;
        if (read_groups) {
          for (std::size_t i = 0; i < m.size(); ++i) {
            // Positions count from at, where this search began, not from text; the sum serves only
            // to make the reads happen.
            g_group_sink = g_group_sink + static_cast<long>(m.position(i) + m.length(i));
          }
        }
        // An empty match at end moves at to end + 1. That pointer may still be formed because the
        // text's NUL occupies the byte at end, and the loop condition stops before it is read.
        at = m[0].first == m[0].second ? m[0].second + 1 : m[0].second;
        flags = later_;
      }
    } catch (const std::exception&) {
      // An exception can come in the middle of the scan, as when a complexity limit is hit; the
      // matches counted so far are then dropped.
      return -1;
    }
    return count;
  }

  Outcome Search(const char* text, std::size_t len) override {
    try {
      return regex_search(text, text + len, re_) ? Outcome::kMatch : Outcome::kNoMatch;
    } catch (const std::exception&) {
      return Outcome::kGaveUp;
    }
  }

 private:
  // Kept as a pointer, not copied, so the name must outlive the engine; MakePeers passes string
  // literals.
  const char* name_;
  Syntax syntax_;
  MatchFlags later_;
  Regex re_;
};

// Rust's regex crate through the C functions of rust/src/lib.rs: regex::bytes,
// Unicode off, '.' matching a line feed (its '^' and '$' already hold only at
// the text's ends). Built without it, the peer is there but unavailable.
#if FENNICK_BENCH_RUST
extern "C" {
struct FennickRustRegex;
FennickRustRegex* fennick_rust_compile(const char* pattern, std::size_t len);
void fennick_rust_release(FennickRustRegex* re);
std::size_t fennick_rust_groups(const FennickRustRegex* re);
int fennick_rust_find(const FennickRustRegex* re, const char* text, std::size_t len,
                      std::size_t start, std::size_t* span);
// spans takes two entries for each group asked for. The caller below caps groups at kMaxGroups, so
// its array of 32 is enough.
int fennick_rust_find_groups(FennickRustRegex* re, const char* text, std::size_t len,
                             std::size_t start, std::size_t groups, std::intptr_t* spans);
int fennick_rust_is_match(const FennickRustRegex* re, const char* text, std::size_t len);
}

class RustEngine final : public Engine {
 public:
  ~RustEngine() override { fennick_rust_release(re_); }
  const char* Name() const override { return "rust"; }

  bool Compile(const std::string& pattern) override {
    // The old handle goes first, and re_ is then overwritten even on refusal, so the destructor
    // cannot release the same handle twice.
    fennick_rust_release(re_);
    re_ = fennick_rust_compile(pattern.data(), pattern.size());
    groups_ = re_ != nullptr ? std::min<std::size_t>(fennick_rust_groups(re_), kMaxGroups) : 0;
    return re_ != nullptr;
  }

  long CountAll(const char* text, std::size_t len, bool read_groups) override {
    std::intptr_t spans[2 * kMaxGroups];
    return CountMatches(len, [&](std::size_t offset, std::size_t* start, std::size_t* end) {
      if (read_groups) {
        if (fennick_rust_find_groups(re_, text, len, offset, groups_, spans) == 0) {
          return 0;
        }
        for (std::size_t i = 0; i < groups_; ++i) {
          g_group_sink = g_group_sink + static_cast<long>(spans[2 * i] + spans[2 * i + 1]);
        }
        *start = static_cast<std::size_t>(spans[0]);
        *end = static_cast<std::size_t>(spans[1]);
      } else {
        std::size_t span[2];
        if (fennick_rust_find(re_, text, len, offset, span) == 0) {
          return 0;
        }
        *start = span[0];
        *end = span[1];
      }
      return 1;
    });
  }

  Outcome Search(const char* text, std::size_t len) override {
    return fennick_rust_is_match(re_, text, len) != 0 ? Outcome::kMatch : Outcome::kNoMatch;
  }

 private:
  FennickRustRegex* re_ = nullptr;
  std::size_t groups_ = 0;
};
#else
// Keeps the Rust entry in the list when the crate is not built in, so the peers' number and order
// stay the same. Callers check Available first.
class RustEngine final : public Engine {
 public:
  const char* Name() const override { return "rust"; }
  bool Available() const override { return false; }
  bool Compile(const std::string&) override { return false; }
  long CountAll(const char*, std::size_t, bool) override { return -1; }
  Outcome Search(const char*, std::size_t) override { return Outcome::kGaveUp; }
};
#endif

using BoostEngine = IteratorRegexEngine<boost::regex, boost::cmatch, boost::match_flag_type>;
using StdRegexEngine =
    IteratorRegexEngine<std::regex, std::cmatch, std::regex_constants::match_flag_type>;

class PosixEngine final : public Engine {
 public:
  ~PosixEngine() override { Release(); }
  const char* Name() const override { return "glibc"; }

  bool Compile(const std::string& pattern) override {
    Release();
    // Leaving out REG_NEWLINE lets '.' match a line feed and keeps the anchors to the text's ends.
    // The pattern is read only up to its first NUL.
    compiled_ = regcomp(&re_, pattern.c_str(), REG_EXTENDED) == 0;
    groups_ = compiled_ ? std::min<int>(1 + static_cast<int>(re_.re_nsub), kMaxGroups) : 0;
    return compiled_;
  }

  // REG_STARTEND gives the text's bounds, so no call measures the whole text
  // again with strlen.
  long CountAll(const char* text, std::size_t len, bool read_groups) override {
    const int groups = read_groups ? groups_ : 1;
    regmatch_t m[kMaxGroups];
    return CountMatches(len, [&](std::size_t offset, std::size_t* start, std::size_t* end) {
      // m[0] carries the bounds in and the match out, so it must be set again before every call.
      // glibc reports offsets from text, not from rm_so: a search from 7 that matches bytes 9 to
      // 12 gives 9 and 12, and the next starts at 12.
      m[0].rm_so = static_cast<regoff_t>(offset);
      m[0].rm_eo = static_cast<regoff_t>(len);
      const int rc = regexec(&re_, text, static_cast<std::size_t>(groups), m, REG_STARTEND);
      if (rc == REG_NOMATCH) {
        return 0;
      }
      if (rc != 0) {
        return -1;
      }
      if (read_groups) {
        for (int i = 0; i < groups; ++i) {
          g_group_sink = g_group_sink + m[i].rm_so + m[i].rm_eo;
        }
      }
      *start = static_cast<std::size_t>(m[0].rm_so);
      *end = static_cast<std::size_t>(m[0].rm_eo);
      return 1;
    });
  }

  Outcome Search(const char* text, std::size_t len) override {
    regmatch_t m[1];
    m[0].rm_so = 0;
    m[0].rm_eo = static_cast<regoff_t>(len);
    const int rc = regexec(&re_, text, 1, m, REG_STARTEND);
    return rc == 0 ? Outcome::kMatch : rc == REG_NOMATCH ? Outcome::kNoMatch : Outcome::kGaveUp;
  }

 private:
  void Release() {
    // regfree may only be given a pattern that regcomp accepted; compiled_ records that, and
    // clearing it prevents a second free.
    if (compiled_) {
      regfree(&re_);
    }
    compiled_ = false;
  }

  regex_t re_{};
  bool compiled_ = false;
  int groups_ = 0;
};

}  // namespace

// Each call builds new, uncompiled engines owned by the caller. The comparison picks peers by
// index and calls this just for the size too, so the order must be stable and construction cheap.
// Names must differ, because they key the result cells.
std::vector<std::unique_ptr<Engine>> MakePeers() {
  std::vector<std::unique_ptr<Engine>> peers;
  peers.push_back(std::make_unique<Pcre2Engine>(false));
  peers.push_back(std::make_unique<Pcre2Engine>(true));
  peers.push_back(std::make_unique<Re2Engine>());
  peers.push_back(std::make_unique<BoostEngine>(
      "boost", boost::regex::perl | boost::regex::no_mod_m | boost::regex::mod_s,
      boost::match_default | boost::match_prev_avail));
  peers.push_back(std::make_unique<PosixEngine>());
  peers.push_back(std::make_unique<StdRegexEngine>("std::regex", std::regex::ECMAScript,
                                                   std::regex_constants::match_prev_avail));
  peers.push_back(std::make_unique<RustEngine>());
  return peers;
}

}  // namespace bench
