#pragma once

// NIMBREL_ASAN is defined when this translation unit is built with
// AddressSanitizer (g++ defines __SANITIZE_ADDRESS__, clang answers
// __has_feature). Tests that measure the resident size or replace the
// allocator skip those parts there.
#if defined(__SANITIZE_ADDRESS__)
#define NIMBREL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NIMBREL_ASAN 1
#endif
#endif
