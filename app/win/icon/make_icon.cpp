// Writes Fennick's icon file: make_icon <path of fennick.ico>. Run it after
// changing the picture in icon_image.cpp and commit the file it writes.
#include <cstdio>
#include <vector>

#include "app/win/icon/icon_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon <fennick.ico>\n");
    return 2;
  }
  const std::vector<unsigned char> icon = BuildFennickIcon();
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(icon.data(), 1, icon.size(), file) == icon.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::fprintf(stderr, "make_icon: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
