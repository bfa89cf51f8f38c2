#pragma once

// Whether this build is checked by ThreadSanitizer. GCC says so with __SANITIZE_THREAD__; clang
// defines no such macro and answers through __has_feature instead.
#if defined(__SANITIZE_THREAD__)
#define PLEXA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLEXA_THREAD_SANITIZER 1
#endif
#endif

namespace plexa {

#ifdef PLEXA_THREAD_SANITIZER
inline constexpr bool built_for_thread_sanitizer = true;
#else
inline constexpr bool built_for_thread_sanitizer = false;
#endif

} // namespace plexa
