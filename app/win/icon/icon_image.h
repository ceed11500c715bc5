// Draws Fennick's icon, a fennec fox's head, and encodes it as an .ico file
// with two 16-colour images (32x32 and 16x16). Deterministic: the committed
// fennick.ico is exactly this function's output.
#ifndef FENNICK_APP_WIN_ICON_ICON_IMAGE_H
#define FENNICK_APP_WIN_ICON_ICON_IMAGE_H

#include <vector>

// The palette index of each pixel, rows top to bottom; -1 is transparent.
std::vector<int> DrawFennickPixels(int size);

// The whole .ico file: the 32x32 image first, then the 16x16 one.
std::vector<unsigned char> BuildFennickIcon();

#endif
