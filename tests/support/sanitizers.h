// Whether this build runs under AddressSanitizer, whose shadow memory and
// quarantine make a process's peak memory say nothing about the program's.
#pragma once

namespace kesto::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif

}  // namespace kesto::testing
