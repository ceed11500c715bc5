// The icon's picture from a few shapes in unit coordinates, sampled at each
// pixel's centre, and the .ico encoding of 4-bit images with their masks.
#include "app/win/icon/icon_image.h"

#include <cstdint>

namespace {

// Turns a handful of ellipses and triangles into a square grid of palette indices, then packs that
// grid into icon bytes. DrawFennickPixels asks ColourAt for each pixel and adds the rim last.
// BuildFennickIcon writes a directory whose offsets come from ImageBytes, then for each size a
// header, palette, colour rows and mask rows. The directory is right only while ImageBytes agrees
// with what those four writers append, and while both loops walk kImageSizes in the same order.
constexpr int kTransparent = -1;
// Indices into the standard 16-colour palette below.
constexpr int kBlack = 0;
constexpr int kMaroon = 1;
constexpr int kOlive = 3;
constexpr int kYellow = 11;
constexpr int kWhite = 15;

constexpr int kColourCount = 16;  // 4 bits per pixel
constexpr int kBitsPerPixel = 4;
constexpr int kImageSizes[] = {32, 16};
// Each entry is 0xRRGGBB; PutPalette reverses the bytes for the file.
constexpr std::uint32_t kPalette[kColourCount] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

constexpr int kIconDirSize = 6;
constexpr int kIconDirEntrySize = 16;
constexpr int kInfoHeaderSize = 40;

struct CPointF {
  double x;
  double y;
};

bool InEllipse(CPointF p, CPointF centre, double rx, double ry) {
  const double dx = (p.x - centre.x) / rx;
  const double dy = (p.y - centre.y) / ry;
  return dx * dx + dy * dy <= 1.0;
}

double Cross(CPointF a, CPointF b, CPointF p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// A point is inside when it lies on the same side of all three edges, so the corners may be given
// in either winding. A zero product counts for neither side, which makes the edges part of the
// triangle.
bool InTriangle(CPointF p, CPointF a, CPointF b, CPointF c) {
  const double d1 = Cross(a, b, p);
  const double d2 = Cross(b, c, p);
  const double d3 = Cross(c, a, p);
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

// The fox is symmetric: shapes are given for the left half, x mirrored.
CPointF Mirrored(CPointF p) { return {p.x < 0.5 ? p.x : 1.0 - p.x, p.y}; }

// The first shape that contains the point wins, so the tests run from front to back: the nose lies
// within the muzzle and would vanish if tested after it. Paired shapes take the mirrored q, so a
// point at x = 0.62 hits the eye at 0.38; shapes centred on x = 0.5 take p directly.
int ColourAt(CPointF p) {
  const CPointF q = Mirrored(p);
  if (InEllipse(q, {0.38, 0.55}, 0.065, 0.075)) {
    return kBlack;  // eye
  }
  if (InEllipse(p, {0.5, 0.80}, 0.07, 0.06)) {
    return kBlack;  // nose
  }
  if (InEllipse(p, {0.5, 0.76}, 0.17, 0.14)) {
    return kWhite;  // muzzle
  }
  if (InTriangle(q, {0.12, 0.16}, {0.33, 0.40}, {0.16, 0.50})) {
    return kMaroon;  // inner ear
  }
  if (InTriangle(q, {0.06, 0.04}, {0.44, 0.40}, {0.13, 0.60})) {
    return kOlive;  // ear
  }
  if (InEllipse(p, {0.5, 0.62}, 0.31, 0.27)) {
    return kYellow;  // face
  }
  return kTransparent;
}

// Positions off the grid count as transparent, and the bounds are checked before the index is
// used, so AddOutline can ask about neighbours at -1 or size.
bool IsOpaque(const std::vector<int>& pixels, int size, int x, int y) {
  return x >= 0 && y >= 0 && x < size && y < size && pixels[y * size + x] != kTransparent;
}

// A black rim one pixel wide around the shapes keeps them apart from any
// background.
void AddOutline(std::vector<int>& pixels, int size) {
  // Neighbours are read from this copy because a rim pixel is itself opaque: read in place, the
  // rim would spread right and down as the scan advances.
  const std::vector<int> shapes = pixels;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (IsOpaque(shapes, size, x, y)) {
        continue;
      }
      if (IsOpaque(shapes, size, x - 1, y) || IsOpaque(shapes, size, x + 1, y) ||
          IsOpaque(shapes, size, x, y - 1) || IsOpaque(shapes, size, x, y + 1)) {
        pixels[y * size + x] = kBlack;
      }
    }
  }
}

void PutLE(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }
}

// Bitmap rows are padded to whole 32-bit words.
int RowBytes(int size, int bitsPerPixel) { return (size * bitsPerPixel + 31) / 32 * 4; }

// For size 32: 40 + 64 + (16 + 4) * 32 = 744 bytes. For 16: 40 + 64 + (8 + 4) * 16 = 296.
int ImageBytes(int size) {
  return kInfoHeaderSize + kColourCount * 4 +
         (RowBytes(size, kBitsPerPixel) + RowBytes(size, 1)) * size;
}

void PutInfoHeader(std::vector<unsigned char>& out, int size) {
  PutLE(out, kInfoHeaderSize, 4);
  PutLE(out, size, 4);
  PutLE(out, 2 * size, 4);  // the colour image and the mask, stacked
  PutLE(out, 1, 2);         // planes
  PutLE(out, kBitsPerPixel, 2);
  PutLE(out, 0, 4);  // BI_RGB
  // Pixel data only, without header and palette: 640 bytes for size 32.
  PutLE(out, (RowBytes(size, kBitsPerPixel) + RowBytes(size, 1)) * size, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  // Zero colours used means the full 16 that 4 bits allow.
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
}

void PutPalette(std::vector<unsigned char>& out) {
  for (std::uint32_t rgb : kPalette) {
    out.push_back(static_cast<unsigned char>(rgb));        // blue
    out.push_back(static_cast<unsigned char>(rgb >> 8));   // green
    out.push_back(static_cast<unsigned char>(rgb >> 16));  // red
    out.push_back(0);
  }
}

// Rows bottom to top; transparent pixels are colour 0 under a set mask bit.
void PutColourRows(std::vector<unsigned char>& out, const std::vector<int>& pixels, int size) {
  for (int y = size - 1; y >= 0; --y) {
    std::vector<unsigned char> row(RowBytes(size, kBitsPerPixel), 0);
    for (int x = 0; x < size; ++x) {
      // Where the mask keeps the background, the colour is XORed onto it, so it has to be 0; a raw
      // -1 would also set bits in the neighbour's half of the byte.
      const int index = pixels[y * size + x] == kTransparent ? 0 : pixels[y * size + x];
      // The left pixel of a pair takes the high half: colours 11 and 3 give 0xB3.
      row[x / 2] |= static_cast<unsigned char>(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

void PutMaskRows(std::vector<unsigned char>& out, const std::vector<int>& pixels, int size) {
  for (int y = size - 1; y >= 0; --y) {
    std::vector<unsigned char> row(RowBytes(size, 1), 0);
    for (int x = 0; x < size; ++x) {
      if (pixels[y * size + x] == kTransparent) {
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

}  // namespace

std::vector<int> DrawFennickPixels(int size) {
  std::vector<int> pixels(static_cast<std::size_t>(size) * size, kTransparent);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      pixels[y * size + x] = ColourAt({(x + 0.5) / size, (y + 0.5) / size});
    }
  }
  AddOutline(pixels, size);
  return pixels;
}

std::vector<unsigned char> BuildFennickIcon() {
  std::vector<unsigned char> out;
  const int count = static_cast<int>(sizeof(kImageSizes) / sizeof(kImageSizes[0]));
  PutLE(out, 0, 2);  // reserved
  PutLE(out, 1, 2);  // type: icon
  PutLE(out, count, 2);
  // Image data starts after the whole directory: 6 + 2 * 16 = 38 for the first image, 38 + 744 =
  // 782 for the second.
  int offset = kIconDirSize + count * kIconDirEntrySize;
  for (int size : kImageSizes) {
    out.push_back(static_cast<unsigned char>(size));
    out.push_back(static_cast<unsigned char>(size));
    out.push_back(kColourCount);
    out.push_back(0);  // reserved
    PutLE(out, 1, 2);  // planes
    PutLE(out, kBitsPerPixel, 2);
    PutLE(out, ImageBytes(size), 4);
    PutLE(out, offset, 4);
    offset += ImageBytes(size);
  }
  for (int size : kImageSizes) {
    const std::vector<int> pixels = DrawFennickPixels(size);
    PutInfoHeader(out, size);
    PutPalette(out);
    PutColourRows(out, pixels, size);
    PutMaskRows(out, pixels, size);
  }
  return out;
}
