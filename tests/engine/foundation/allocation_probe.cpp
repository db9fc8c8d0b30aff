/*
 * Replaces the global operator new and delete with malloc and free and attaches two per-thread
 * measurements to them. While a probe is alive, an allocation raises the recorded maximum; while
 * an AllocationSizes is alive, it also enters the block in a map, and deallocation takes it out
 * again. The array and sized forms forward to the basic ones, so the bookkeeping sits in one
 * place.
 */
#include "allocation_probe.h"

// This file replaces the global allocation functions with malloc and free;
// the compiler cannot see that the pair matches.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Under the sanitizers GCC loses track of malloc's result in operator new.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstdlib>
#include <new>
#include <unordered_map>

namespace {
thread_local int t_probes = 0;
thread_local std::size_t t_largest = 0;
thread_local std::unordered_map<const void*, std::size_t>* t_sizes = nullptr;
thread_local bool t_in_hook = false; // the map allocates too

void remember(const void* block, std::size_t n)
{
    if (!t_sizes || t_in_hook)
        return;
    // Inserting a node calls the replaced operator new, which calls remember again; the flag ends
    // that inner call instead of recursing.
    t_in_hook = true;
    (*t_sizes)[block] = n;
    t_in_hook = false;
}

void forget(const void* block)
{
    if (!t_sizes || t_in_hook)
        return;
    t_in_hook = true;
    t_sizes->erase(block);
    t_in_hook = false;
}
} // namespace

namespace vc::test {

AllocationProbe::AllocationProbe()
{
    // Only the outermost probe resets the maximum, so a nested probe also reports requests made
    // before it began.
    if (t_probes++ == 0)
        t_largest = 0;
}

AllocationProbe::~AllocationProbe()
{
    --t_probes;
}

std::size_t AllocationProbe::largest_request() const
{
    return t_largest;
}

AllocationSizes::AllocationSizes()
{
    t_sizes = new std::unordered_map<const void*, std::size_t>();
}

AllocationSizes::~AllocationSizes()
{
    auto* sizes = t_sizes;
    // Cleared before the delete, so that freeing the map's own nodes does not touch the map being
    // destroyed.
    t_sizes = nullptr;
    delete sizes;
}

std::size_t AllocationSizes::size_of(const void* block)
{
    if (!t_sizes)
        return 0;
    const auto found = t_sizes->find(block);
    return found == t_sizes->end() ? 0 : found->second;
}

} // namespace vc::test

void* operator new(std::size_t n)
{
    if (t_probes > 0 && n > t_largest)
        t_largest = n;
    // malloc(0) may return null, which would look like exhaustion, so one byte is requested while
    // the recorded size stays 0.
    if (void* block = std::malloc(n ? n : 1)) {
        remember(block, n);
        return block;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t n)
{
    return ::operator new(n);
}

void operator delete(void* block) noexcept
{
    forget(block);
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    ::operator delete(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    ::operator delete(block);
}
