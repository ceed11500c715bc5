// The icon file: its generator's output is the committed fennick.ico, with
// exactly two 16-colour images, 32x32 and 16x16.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "app/win/icon/icon_image.h"

namespace {

unsigned ReadLE(const std::vector<unsigned char>& bytes, std::size_t at, int count) {
  unsigned value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | bytes.at(at + i);
  }
  return value;
}

std::vector<unsigned char> CommittedIcon() {
  std::ifstream file(FENNICK_COMMITTED_ICON, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// ---- The file ---------------------------------------------------------------

TEST(IconFile, IsExactlyWhatTheGeneratorWrites) { EXPECT_EQ(CommittedIcon(), BuildFennickIcon()); }

struct CImageCase {
  int entry;
  unsigned size;
};

const CImageCase kImages[] = {{0, 32}, {1, 16}};

TEST(IconFile, HoldsTwoFourBitImagesOf32And16Pixels) {
  const std::vector<unsigned char> icon = BuildFennickIcon();
  ASSERT_GE(icon.size(), 6u);
  EXPECT_EQ(ReadLE(icon, 2, 2), 1u) << "type: icon";
  ASSERT_EQ(ReadLE(icon, 4, 2), 2u) << "image count";
  for (const CImageCase& c : kImages) {
    SCOPED_TRACE(c.size);
    const std::size_t entry = 6 + 16 * c.entry;
    EXPECT_EQ(icon.at(entry), c.size);
    EXPECT_EQ(icon.at(entry + 1), c.size);
    EXPECT_EQ(icon.at(entry + 2), 16u) << "colour count";
    EXPECT_EQ(ReadLE(icon, entry + 6, 2), 4u) << "bits per pixel";
    const unsigned length = ReadLE(icon, entry + 8, 4);
    const unsigned offset = ReadLE(icon, entry + 12, 4);
    ASSERT_LE(offset + length, icon.size());
    // The image itself: a bitmap header of the same size, twice as high for
    // the mask, 4 bits per pixel, and the rows of both bitmaps after it.
    EXPECT_EQ(ReadLE(icon, offset + 4, 4), c.size);
    EXPECT_EQ(ReadLE(icon, offset + 8, 4), 2 * c.size);
    EXPECT_EQ(ReadLE(icon, offset + 14, 2), 4u);
    const unsigned colourRow = (c.size * 4 + 31) / 32 * 4;
    const unsigned maskRow = (c.size + 31) / 32 * 4;
    EXPECT_EQ(length, 40 + 16 * 4 + (colourRow + maskRow) * c.size);
  }
}

// ---- The picture ------------------------------------------------------------

TEST(IconPicture, HasTransparentCornersAndAnOpaqueMiddle) {
  for (int size : {32, 16}) {
    SCOPED_TRACE(size);
    const std::vector<int> pixels = DrawFennickPixels(size);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size * size));
    EXPECT_EQ(pixels[size * (size - 1)], -1) << "lower left";
    EXPECT_EQ(pixels[size * size - 1], -1) << "lower right";
    EXPECT_NE(pixels[size * (size / 2) + size / 2], -1) << "middle";
  }
}

}  // namespace
