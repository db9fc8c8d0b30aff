#pragma once
// Heap blocks that may hold secrets: every release overwrites the block with
// zeros first, in a way the compiler cannot drop.
#include <cstddef>

namespace vc::platform {

// Overwrites n bytes with zeros; never optimised away.
void secure_zero(void* block, std::size_t n);

// Allocates n bytes (n may be 0, which still yields a distinct block); throws
// std::bad_alloc when memory cannot be had. Callers bound n by data they hold.
void* secure_allocate(std::size_t n);

// Zeroes the first n bytes of a block from secure_allocate, then frees it.
// A null block is ignored.
void secure_release(void* block, std::size_t n);

// Tests install an observer that sees every block right after it was zeroed and
// just before it is freed, to check that no secret survives its release.
using SecureReleaseObserver = void (*)(const void* block, std::size_t n);
void set_secure_release_observer(SecureReleaseObserver observer);

} // namespace vc::platform
