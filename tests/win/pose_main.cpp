// fennick_pose: starts Fennick.exe, runs one Try it and writes a picture of
// the dialog, title bar and a small margin included, to the BMP file named
// on its command line; then quits the program. scripts/screenshot.sh turns
// the picture into the README's PNG.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "app/win/resource.h"
#include "tests/win/fennick_process.h"

namespace {

const char kExpression[] = "(F|f)en+(ec|ick)";
const char kSubject[] = "The fennec fox";

// Room around the dialog's frame in the picture, in pixels.
constexpr int kMargin = 8;
// Time for the program to paint the Try it before the picture is taken.
constexpr DWORD kPaintMs = 500;
constexpr WORD kBitsPerPixel = 24;

RECT PoseRectangle(HWND dialog) {
  RECT frame{};
  ::GetWindowRect(dialog, &frame);
  return {frame.left - kMargin, frame.top - kMargin, frame.right + kMargin, frame.bottom + kMargin};
}

// The screen's pixels in rect as bottom-up 24-bit rows, as a BMP holds them.
std::vector<BYTE> ScreenPixels(const RECT& rect, BITMAPINFOHEADER& header) {
  header = {};
  header.biSize = sizeof(header);
  header.biWidth = rect.right - rect.left;
  header.biHeight = rect.bottom - rect.top;
  header.biPlanes = 1;
  header.biBitCount = kBitsPerPixel;
  header.biCompression = BI_RGB;
  const LONG rowBytes = (header.biWidth * 3 + 3) & ~3;
  header.biSizeImage = static_cast<DWORD>(rowBytes * header.biHeight);

  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, header.biWidth, header.biHeight, screen, rect.left, rect.top, SRCCOPY);
  ::GdiFlush();
  std::vector<BYTE> pixels(static_cast<const BYTE*>(bits),
                           static_cast<const BYTE*>(bits) + header.biSizeImage);
  ::SelectObject(memory, previous);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return pixels;
}

bool WriteBmp(const char* path, const BITMAPINFOHEADER& header, const std::vector<BYTE>& pixels) {
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(file) + sizeof(header);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    return false;
  }
  const bool written = std::fwrite(&file, sizeof(file), 1, out) == 1 &&
                       std::fwrite(&header, sizeof(header), 1, out) == 1 &&
                       std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fennick_pose <picture.bmp>\n");
    return 2;
  }
  CFennickProcess program;
  if (program.Main() == nullptr) {
    std::fprintf(stderr, "fennick_pose: Fennick.exe did not open its dialog\n");
    return 1;
  }
  BringToFront(program.Main());
  program.TryIt(kExpression, kSubject);
  ::Sleep(kPaintMs);
  BITMAPINFOHEADER header{};
  const std::vector<BYTE> pixels = ScreenPixels(PoseRectangle(program.Main()), header);
  if (!WriteBmp(argv[1], header, pixels)) {
    std::fprintf(stderr, "fennick_pose: could not write %s\n", argv[1]);
    return 1;
  }
  program.PressLater(IDCANCEL);
  return program.WaitForExit() == IDCANCEL ? 0 : 1;
}
