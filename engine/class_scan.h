// Scans over a text for the first byte in or out of a byte class, 32 bytes at
// a time with AVX2 where compiled and the processor has it, else plainly;
// both give the same answers. Internal to the engine, its tests and benchmarks.
#ifndef FENNICK_ENGINE_CLASS_SCAN_H
#define FENNICK_ENGINE_CLASS_SCAN_H

#include <cstddef>
#include <cstdint>

// A class of bytes (never NUL) as a bit table and as the rows the vector
// test looks bytes up in: per low nibble, the members among the bytes with
// high nibble 0-7 (low_rows) and 8-15 (high_rows), one bit per high nibble.
struct re_class_scan {
  uint64_t bits[4];
  alignas(16) uint8_t low_rows[16];
  alignas(16) uint8_t high_rows[16];

  bool has(unsigned char c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

// The class of the bytes set in bits, NUL left out.
re_class_scan class_scan_of(const uint64_t bits[4]);

// Whether the vector scans are compiled and the processor has AVX2.
bool class_scan_vectors();

// The first position in [p, length) whose byte is not in the class (a NUL
// among them), or length. Reads no byte past text[length].
std::size_t first_outside(const re_class_scan& scan, bool vectors, const char* text, std::size_t p,
                          std::size_t length);

// The first position in [p, length) whose byte is in the class or is a NUL,
// or length. Reads no byte past text[length].
std::size_t first_inside(const re_class_scan& scan, bool vectors, const char* text, std::size_t p,
                         std::size_t length);

#endif
