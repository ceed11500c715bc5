// FENNICK_API, the one export macro of Fennick's libraries: it marks each
// declaration of the public contract. A shared build defines FENNICK_SHARED for
// the libraries and their users, builds with hidden visibility, and exports
// exactly what is marked; a static build (the default) leaves the macro empty.
#ifndef FENNICK_ENGINE_EXPORT_H
#define FENNICK_ENGINE_EXPORT_H

#if defined(FENNICK_SHARED) && (defined(__GNUC__) || defined(__clang__))
#define FENNICK_API __attribute__((visibility("default")))
#else
#define FENNICK_API
#endif

#endif
