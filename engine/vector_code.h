// Which vector code the engine compiles, decided here once for every scan.
// The block scans read whole aligned blocks: a block never crosses a page, so
// the block that holds the terminating NUL may be read past it. Sanitizers
// would take that read for an overrun, so their builds scan byte by byte, as
// do other processors and compilers (the plain scans give the same answers).
#ifndef FENNICK_ENGINE_VECTOR_CODE_H
#define FENNICK_ENGINE_VECTOR_CODE_H

#if defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__)
#if !defined(__has_feature)
#define RE_VECTOR_ALLOWED 1
#elif !__has_feature(address_sanitizer)
#define RE_VECTOR_ALLOWED 1
#endif
#endif

// SSE2: the first-byte ranges and the prefix filter, sixteen bytes at a time.
#if defined(RE_VECTOR_ALLOWED) && defined(__SSE2__)
#define RE_VECTOR_SSE2 1
#endif
// AVX2, asked at run time: the literal search, 32 positions at a time
// (64-bit, outside Windows, whose ABI this code does not follow).
#if defined(RE_VECTOR_ALLOWED) && defined(__x86_64__) && !defined(_WIN32)
#define RE_VECTOR_AVX2 1
#endif

// SSSE3 and AVX2, asked at run time, in scans that read only inside the text
// they are given, never past its end (the literal set, the class scans): the
// sanitizers check them as they check plain code, so they keep them.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define RE_VECTOR_BOUNDED 1
#endif

// The same for tests, which report a comparison of vector and plain scans as
// skipped where no vector code is compiled.
#ifdef RE_VECTOR_SSE2
constexpr bool re_vector_sse2 = true;
#else
constexpr bool re_vector_sse2 = false;
#endif
#ifdef RE_VECTOR_AVX2
constexpr bool re_vector_avx2 = true;
#else
constexpr bool re_vector_avx2 = false;
#endif
#ifdef RE_VECTOR_BOUNDED
constexpr bool re_vector_bounded = true;
#else
constexpr bool re_vector_bounded = false;
#endif

#endif
