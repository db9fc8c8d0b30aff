#include "platform/vc_secure_memory.h"

#include <atomic>
#include <cstring>
#include <new>

namespace vc::platform {

namespace {
std::atomic<SecureReleaseObserver> g_release_observer{nullptr};
} // namespace

void secure_zero(void* block, std::size_t n)
{
    // glibc's explicit_bzero is memset behind a barrier the optimiser keeps:
    // as sure as OPENSSL_cleanse, and several times faster on large blocks
    // (stream buffers and large serialized fields are zeroed on release).
    if (block && n)
        explicit_bzero(block, n);
}

void* secure_allocate(std::size_t n)
{
    // Through the global operator new, so that one allocator (and one place to
    // observe allocations in tests) serves every secure block.
    return ::operator new(n ? n : 1);
}

void secure_release(void* block, std::size_t n)
{
    if (!block)
        return;
    secure_zero(block, n);
    if (SecureReleaseObserver observer = g_release_observer.load(std::memory_order_relaxed))
        observer(block, n);
    ::operator delete(block);
}

void set_secure_release_observer(SecureReleaseObserver observer)
{
    g_release_observer.store(observer);
}

} // namespace vc::platform
