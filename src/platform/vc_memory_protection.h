#pragma once
// In-process memory protection: a block is encrypted in place under a key that
// exists only in this process, so that a secret at rest in the heap (or in a
// swap file or core dump) is useless without the live process. The key itself
// sits in a page locked out of swap and excluded from core dumps where the
// system allows it.
#include <cstddef>

namespace vc::platform {

// Protected blocks are whole multiples of this size.
constexpr std::size_t kMemoryProtectionBlockSize = 16;

// True when the process key could be set up; otherwise callers fall back to a
// weaker protection of their own.
bool memory_protection_available();

// Encrypts or decrypts a block in place; size must be a non-zero multiple of
// kMemoryProtectionBlockSize. False when the cipher fails.
bool protect_memory(void* block, std::size_t size);
bool unprotect_memory(void* block, std::size_t size);

// Tests make the protection look unavailable to exercise the fallback.
void set_memory_protection_disabled_for_tests(bool disabled);

} // namespace vc::platform
