// Texts longer than INT32_MAX bytes, whose offsets no span can hold: every
// entry point ends such a search with RE_ETOOLONG instead of a wrong span, a
// wrong "no match" or a search that never ends, and finds a match that ends
// before that offset as in any text; the same searches on 1 GiB are right.
// The text is 'a' throughout with "Sherlock" near its end, mapped from one
// small block of memory over and over, so no test allocates gigabytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "tests/support/handles.h"

#if defined(__linux__) && UINTPTR_MAX > 0xFFFFFFFFu
#include <sys/mman.h>
#include <unistd.h>
#define FENNICK_MAPPED_TEXT 1
#endif

namespace {

#ifdef FENNICK_MAPPED_TEXT

// The text is made of this many bytes of 'a', mapped again and again, then a
// tail that holds the literal and the NUL.
constexpr std::size_t kChunk = std::size_t{1} << 20;
// Where the literal stands past the chunks, and what follows: as in the
// search that found the fault, 2 GiB + 164 bytes with "Sherlock" at 2 GiB + 100.
constexpr std::size_t kLiteralAt = 100;
constexpr std::size_t kTail = 164;

// A read-only text of chunks * kChunk + kTail bytes, its NUL after them.
class MappedText {
 public:
  explicit MappedText(std::size_t chunks) : m_length(chunks * kChunk + kTail) {
    const int fd = memfd_create("fennick-long-text", 0);
    if (fd < 0) {
      return;
    }
    if (ftruncate(fd, static_cast<off_t>(2 * kChunk)) == 0) {
      Map(fd, chunks);
    }
    close(fd);
  }
  ~MappedText() {
    if (m_base != nullptr) {
      munmap(m_base, m_reserved);
    }
  }
  MappedText(const MappedText&) = delete;
  MappedText& operator=(const MappedText&) = delete;

  const char* Text() const { return static_cast<const char*>(m_base); }
  std::size_t Length() const { return m_length; }
  int64_t LiteralOffset() const { return static_cast<int64_t>(m_length - kTail + kLiteralAt); }

 private:
  void Map(int fd, std::size_t chunks) {
    // The file: a chunk of 'a', then the tail chunk.
    std::string tail(kTail, 'a');
    tail.replace(kLiteralAt, 8, "Sherlock");
    std::string contents(kChunk, 'a');
    contents += tail;
    contents.resize(2 * kChunk, '\0');
    if (pwrite(fd, contents.data(), contents.size(), 0) != static_cast<ssize_t>(contents.size())) {
      return;
    }
    m_reserved = (chunks + 1) * kChunk;
    void* base = mmap(nullptr, m_reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
      return;
    }
    auto* at = static_cast<char*>(base);
    for (std::size_t i = 0; i <= chunks; ++i) {
      const off_t from = i < chunks ? 0 : static_cast<off_t>(kChunk);
      if (mmap(at + i * kChunk, kChunk, PROT_READ, MAP_SHARED | MAP_FIXED, fd, from) ==
          MAP_FAILED) {
        munmap(base, m_reserved);
        return;
      }
    }
    m_base = base;
  }

  void* m_base = nullptr;
  std::size_t m_reserved = 0;
  std::size_t m_length;
};

enum class Entry { kRegexec, kSearch, kFind };

// One search of the whole text from its start, its length measured (no
// length argument can exceed INT32_MAX), the whole match's span kept.
int SearchBy(Entry entry, const std::string& expr, const char* text, re_span* span) {
  re_program* raw = nullptr;
  EXPECT_EQ(re_compile(&raw, expr.c_str()), RE_OK) << expr;
  Program prog(raw);
  *span = re_span{-7, -7};
  switch (entry) {
    case Entry::kRegexec:
      return regexec(prog.get(), text, 1, span);
    case Entry::kSearch:
      return re_search(prog.get(), text, -1, 0, 1, span, nullptr);
    case Entry::kFind: {
      re_matcher* matcher = nullptr;
      EXPECT_EQ(re_prepare(&matcher, prog.get()), RE_OK);
      Matcher owned(matcher);
      return re_find(matcher, nullptr, text, -1, 0, 1, span, nullptr);
    }
  }
  return RE_EINTERNAL;
}

struct LongCase {
  const char* expr;
  // The match on 1 GiB + 164 bytes: its start at the text's start or at an
  // offset from the literal's, its end at an offset from the literal's or at
  // the text's end.
  bool starts_at_text;
  int64_t start_from_literal;
  bool ends_at_text;
  int64_t end_from_literal;
};

// The searches that went wrong on 2 GiB + 164 bytes, each by a different path:
// the lone literal and its confirmation, the first-byte scans, the runs,
// the repeat before the must-text, a group's frames.
const LongCase kCases[] = {
    {"Sherlock", false, 0, false, 8},  {"S[h]erlock", false, 0, false, 8},
    {"[S]herlock", false, 0, false, 8}, {"[Sk]", false, 0, false, 1},
    {"k", false, 7, false, 8},          {"[Sk]a", false, 7, false, 9},
    {"a*", true, 0, false, 0},          {".*", true, 0, true, 0},
    {"[ab]*", true, 0, false, 0},  // (a class's run, as \w*, is counted the same way)
    {"a*Sherlock", true, 0, false, 8},  {"(Sherlock)", false, 0, false, 8},
};

TEST(LongText, RefusedPastTwoGiBWithItsOwnCode) {
  const MappedText text(std::size_t{2048});  // 2 GiB + 164 bytes
  if (text.Text() == nullptr) {
    GTEST_SKIP() << "could not map a 2 GiB text";
  }
  for (const LongCase& c : kCases) {
    SCOPED_TRACE(c.expr);
    re_span span;
    EXPECT_EQ(SearchBy(Entry::kRegexec, c.expr, text.Text(), &span), RE_ETOOLONG);
    // No span holds a position it cannot: untouched, or unset by an attempt.
    EXPECT_TRUE(span.start == -7 || span.start == -1) << span.start;
  }
  // The other entry points take the same paths; two cases show it.
  for (const char* expr : {"Sherlock", "(Sherlock)", ".*"}) {
    SCOPED_TRACE(expr);
    re_span span;
    EXPECT_EQ(SearchBy(Entry::kSearch, expr, text.Text(), &span), RE_ETOOLONG);
    EXPECT_EQ(SearchBy(Entry::kFind, expr, text.Text(), &span), RE_ETOOLONG);
  }
  char message[64];
  EXPECT_STREQ(re_errtext(RE_ETOOLONG, nullptr, message, sizeof message),
               "text over 2147483647 bytes long");
}

// A match that ends before INT32_MAX is found as in a shorter text.
TEST(LongText, MatchBeforeTheLimitIsFound) {
  const MappedText text(std::size_t{2048});
  if (text.Text() == nullptr) {
    GTEST_SKIP() << "could not map a 2 GiB text";
  }
  for (Entry entry : {Entry::kRegexec, Entry::kSearch, Entry::kFind}) {
    re_span span;
    EXPECT_EQ(SearchBy(entry, "a", text.Text(), &span), 1);
    EXPECT_EQ(span.start, 0);
    EXPECT_EQ(span.end, 1);
    EXPECT_EQ(SearchBy(entry, "^aa", text.Text(), &span), 1);
    EXPECT_EQ(span.end, 2);
  }
}

TEST(LongText, OneGiBIsSearchedRight) {
  const MappedText text(std::size_t{1024});  // 1 GiB + 164 bytes
  if (text.Text() == nullptr) {
    GTEST_SKIP() << "could not map a 1 GiB text";
  }
  for (const LongCase& c : kCases) {
    SCOPED_TRACE(c.expr);
    re_span span;
    ASSERT_EQ(SearchBy(Entry::kRegexec, c.expr, text.Text(), &span), 1);
    const int64_t literal = text.LiteralOffset();
    EXPECT_EQ(span.start, c.starts_at_text ? 0 : literal + c.start_from_literal);
    EXPECT_EQ(span.end, c.ends_at_text ? static_cast<int64_t>(text.Length())
                                       : literal + c.end_from_literal);
  }
}

#else

TEST(LongText, NeedsA64BitLinuxToMapTheText) { GTEST_SKIP() << "no 64-bit Linux"; }

#endif

}  // namespace
