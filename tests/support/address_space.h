#pragma once

// Whether a test may bound the address space of a process (RLIMIT_AS,
// ulimit -v). AddressSanitizer and ThreadSanitizer map terabytes of shadow
// memory, and their runtime can neither start nor allocate under such a
// bound, so in a build with them the tests that set one are skipped.

namespace zorella::test_support {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressSpaceBoundable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kAddressSpaceBoundable = false;
#else
inline constexpr bool kAddressSpaceBoundable = true;
#endif
#else
inline constexpr bool kAddressSpaceBoundable = true;
#endif

}  // namespace zorella::test_support
