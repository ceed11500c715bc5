// The interactive workbench driven in process through memory streams: its
// prompts, result lines and the lines that explain them, the kept
// expression, end of input at either prompt, and NUL refusal.
#include "app/cli/workbench.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct WorkbenchRun {
  std::string out;
  std::string err;
  int status;
};

// Captures everything a stream gets; the stream is closed on Take.
class MemoryStream {
 public:
  // open_memstream keeps the addresses of m_buffer and m_size and writes to them later, so the
  // object must stay where it is; hence the deleted copies.
  MemoryStream() : m_stream(open_memstream(&m_buffer, &m_size)) {}
  // The buffer is malloc'ed by open_memstream and left to the caller to free. The stream is not
  // closed here, so Take must have run before.
  ~MemoryStream() { std::free(m_buffer); }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  FILE* Get() { return m_stream; }
  // Call it once. Closing comes first because the buffer and its size are only up to date after a
  // flush or close. Building from the size keeps NUL bytes in the output.
  std::string Take() {
    std::fclose(m_stream);
    return std::string(m_buffer, m_size);
  }

 private:
  // The two fields must stay declared before m_stream: members are initialized in this order, and
  // their initializers would otherwise run after open_memstream had been given their addresses.
  char* m_buffer = nullptr;
  std::size_t m_size = 0;
  FILE* m_stream;
};

// Takes the input by value because fmemopen wants a non-const buffer, which has to outlive the
// stream. The size is passed along, so a NUL in the input doesn't end it.
WorkbenchRun RunOn(std::string input) {
  FILE* in = fmemopen(input.data(), input.size(), "r");
  MemoryStream out;
  MemoryStream err;
  const int status = RunWorkbench(in, out.Get(), err.Get());
  std::fclose(in);
  return {out.Take(), err.Take(), status};
}

// Input from memory isn't echoed, so in the expected output a prompt is followed directly by the
// next prompt or by the result.
const char kAskExpression[] = "Regular Expression: ";
const char kAskText[] = "Match: ";

// A result is the whole match, a line per group with "-" for an unset one, then the marked text:
// (a)|(b) on b gives b, -, b. An empty first expression is used as it is, since there is none to
// keep yet. The bad expression "(" is reported only once its text has been read.
TEST(Workbench, RoundsUntilEndOfInput) {
  const struct {
    const char* title;
    std::string input;
    std::string out;
  } cases[] = {
      {"no input", "", std::string(kAskExpression) + "\n"},
      {"one round", "(a)|(b)\nb\n",
       std::string(kAskExpression) + kAskText + "b\n-\nb\nText: [(b)]\n" + kAskExpression + "\n"},
      {"two rounds", "z\nabc\n(\n\n",
       std::string(kAskExpression) + kAskText + "No match\nWhy: no position can start a match\n" +
           kAskExpression + kAskText + "Regexp Error: parenteses () not balanced\n" +
           "Why: unterminated (), at offset 1:\n  (\n   ^\n" + kAskExpression + "\n"},
      {"last line without newline", "b+\nabb",
       std::string(kAskExpression) + kAskText + "bb\nText: a[bb]\n" + kAskExpression + "\n"},
      {"end at the text prompt", "abc\n",
       std::string(kAskExpression) + kAskText +
           "\n(end of input: the expression \"abc\" is dropped untried)\n"},
      {"empty lines", "\n\n",
       std::string(kAskExpression) + kAskText + "\nText: []\n" + kAskExpression + "\n"},
      {"empty expression keeps the last", "b+\nabb\n\nxbx\n",
       std::string(kAskExpression) + kAskText + "bb\nText: a[bb]\n" + kAskExpression + kAskText +
           "b\nText: x[b]x\n" + kAskExpression + "\n"},
      {"high bytes", "\xE9+\ncaf\xE9\xE9\n",
       std::string(kAskExpression) + kAskText + "\xE9\xE9\nText: caf[\\xE9\\xE9]\n" +
           kAskExpression + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const WorkbenchRun run = RunOn(c.input);
    EXPECT_EQ(run.out, c.out);
    // Even a regexp error belongs to the normal output, so stderr stays empty and the status 0.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

TEST(Workbench, LineWithNulIsRefusedAndAskedAgain) {
  // The length 10 is needed, as a plain literal would end at the NUL. The refused expression still
  // gets its text prompt, which uses up x; the lines a and a then form a fresh round.
  const WorkbenchRun run = RunOn(std::string("a\0b\nx\na\na\n", 10));
  EXPECT_EQ(run.out, std::string(kAskExpression) + kAskText + kAskExpression + kAskText +
                         "a\nText: [a]\n" + kAskExpression + "\n");
  EXPECT_EQ(run.err, "fennick-cli: that line holds a NUL byte, which the engine cannot take\n");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
