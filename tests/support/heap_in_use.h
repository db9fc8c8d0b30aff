#pragma once
// The bytes the program holds on its heap now: what the sanitizer's
// allocator counts in a sanitized build, what the C library counts in
// another. A test compares two readings around one step, so what it
// measures is that step's memory, whatever the machine.
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VC_TEST_HEAP_FROM_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VC_TEST_HEAP_FROM_SANITIZER)
#define VC_TEST_HEAP_FROM_SANITIZER 1
#endif

#ifdef VC_TEST_HEAP_FROM_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace vc::test {

inline std::size_t HeapInUse()
{
#ifdef VC_TEST_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace vc::test
