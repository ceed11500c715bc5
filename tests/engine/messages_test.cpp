// Result-code texts: the table, the lookup with its fallback text, and the
// buffer rules of re_errtext (cut, terminated, NUL-filled, never outside).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/engine.h"

namespace {

// Runs re_errtext into a buffer of 'X' bytes and hands back what a C reader would see, so a text
// that lacks its terminator shows up as trailing X's in the comparison. The parameterized cases,
// the length check and the cut check go through this helper, which also holds re_errtext to
// returning dst. Tests of the NUL fill and of a missing buffer call re_errtext directly, since the
// returned string stops at the first NUL. dstlen must not be negative here, as it sizes the
// string.
std::string ErrText(int code, int dstlen = 80) {
  std::string buffer(static_cast<std::size_t>(dstlen), 'X');
  char* result = re_errtext(code, nullptr, &buffer[0], dstlen);
  EXPECT_EQ(result, &buffer[0]);
  return buffer.c_str();
}

struct TextCase {
  int code;
  const char* text;
};

class ErrTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrTextTest, GivesText) { EXPECT_EQ(ErrText(GetParam().code), GetParam().text); }

// 5 and INT_MAX have no row in the table, yet read as the text of 0.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrTextTest,
    ::testing::Values(
        TextCase{0, "no errors detected"}, TextCase{5, "no errors detected"},
        TextCase{INT_MAX, "no errors detected"}, TextCase{-1, "invalid argument"},
        TextCase{-2, "regular expression too big"}, TextCase{-3, "out of memory"},
        TextCase{-4, "parenteses () not balanced"}, TextCase{-5, "invalid character range"},
        TextCase{-6, "brackets [] not balanced"}, TextCase{-7, "quantifier operator invalid"},
        TextCase{-8, "invalid escape \\ sequence"},
        TextCase{-9, "text over 2147483647 bytes long"}, TextCase{-99, "internal error!"}));

// The number shown is the code's magnitude in hex: -50 gives 0x32. INT_MIN's magnitude,
// 0x80000000, does not fit an int.
INSTANTIATE_TEST_SUITE_P(Unknown, ErrTextTest,
                         ::testing::Values(TextCase{-10, "unknown error code (0xa)!"},
                                           TextCase{-50, "unknown error code (0x32)!"},
                                           TextCase{-98, "unknown error code (0x62)!"},
                                           TextCase{-100, "unknown error code (0x64)!"},
                                           TextCase{INT_MIN, "unknown error code (0x80000000)!"}));

TEST(MessageTable, TwelveEntriesInOrderClosedBySentinel) {
  const int codes[] = {0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -99, 1};
  // Fatal on a mismatch, because the loop indexes codes by re_message_count.
  ASSERT_EQ(re_message_count, 12);
  for (int i = 0; i < re_message_count; ++i) {
    EXPECT_EQ(re_messages[i].code, codes[i]) << i;
  }
  EXPECT_STREQ(re_messages[11].text, "unknown error code (0x%x)!");
}

// 20 characters up to the parenthesis, 10 for 0x80000000 and 2 to close, one more than the text of
// -9.
TEST(ErrTextBuffer, LongestTextIs32Characters) { EXPECT_EQ(ErrText(INT_MIN).size(), 32u); }

TEST(ErrTextBuffer, CutAndTerminated) {
  // Ten bytes hold nine characters and the NUL; one byte holds the NUL alone.
  EXPECT_EQ(ErrText(-1, 10), "invalid a");
  EXPECT_EQ(ErrText(-1, 1), "");
}

TEST(ErrTextBuffer, FillsEveryByteOfTheBuffer) {
  char buffer[128];
  std::memset(buffer, 'X', sizeof buffer);
  re_errtext(-4, nullptr, buffer, 128);
  const std::size_t length = std::strlen("parenteses () not balanced");
  EXPECT_EQ(std::string(buffer, length), "parenteses () not balanced");
  for (std::size_t i = length; i < sizeof buffer; ++i) {
    EXPECT_EQ(buffer[i], '\0') << i;
  }
}

TEST(ErrTextBuffer, WritesNothingWithoutRoom) {
  // dstlen below 1 or a null buffer: nothing written, dst returned.
  char guard[4] = {'G', 'G', 'G', 'G'};
  // Pointing into the middle leaves two guard bytes on each side, so a terminator put at
  // dst[dstlen - 1] with dstlen 0 would show in guard[1].
  EXPECT_EQ(re_errtext(-1, nullptr, guard + 2, 0), guard + 2);
  EXPECT_EQ(re_errtext(-1, nullptr, guard + 2, -5), guard + 2);
  EXPECT_EQ(std::string(guard, 4), "GGGG");
  EXPECT_EQ(re_errtext(-1, nullptr, nullptr, 10), nullptr);
}

}  // namespace
