// Bytes written for a report: printable ASCII as it is, backslash and quote
// escaped, every other byte as \xNN, the whole in single quotes. Shared by the
// fuzz targets and the differential test.
#ifndef FENNICK_FUZZ_PRINTABLE_H
#define FENNICK_FUZZ_PRINTABLE_H

#include <cstdio>
#include <string>

inline std::string Printable(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == '\\' || c == '\'') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      text += buffer;
    }
  }
  return "'" + text + "'";
}

#endif
