/*
 * Routes global new and delete through malloc and free, and searches a block for the marker just
 * before it is freed. The delete forms here end in the plain one, which calls Inspect. A scan sets
 * marker and counters first and raises the flag last, with release; Inspect reads it with acquire,
 * so a thread that sees the flag also sees the marker.
 */
#include "freed_block_scan.h"

// This file replaces the global allocation functions with malloc and free;
// the compiler cannot see that the pair matches.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<bool> g_scanning{false};
char g_marker[vc::test::FreedBlockScan::kMaxMarker];
std::size_t g_marker_length = 0;
std::atomic<std::size_t> g_holding{0};
std::atomic<std::size_t> g_freed{0};

void Inspect(void* block)
{
    if (block == nullptr || !g_scanning.load(std::memory_order_acquire))
        return;
    g_freed.fetch_add(1, std::memory_order_relaxed);
    // Plain delete is not told the requested size, so the whole usable block is searched.
    if (memmem(block, malloc_usable_size(block), g_marker, g_marker_length) != nullptr)
        g_holding.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

namespace vc::test {

FreedBlockScan::FreedBlockScan(std::string_view marker)
{
    // An empty marker would be found in every block, a longer one would overrun g_marker, and a
    // second scan would overwrite the marker of the first.
    if (marker.empty() || marker.size() > kMaxMarker || g_scanning.load())
        std::abort();
    std::memcpy(g_marker, marker.data(), marker.size());
    g_marker_length = marker.size();
    g_holding = 0;
    g_freed = 0;
    g_scanning.store(true, std::memory_order_release);
}

FreedBlockScan::~FreedBlockScan()
{
    g_scanning.store(false, std::memory_order_release);
}

std::size_t FreedBlockScan::blocks_holding_marker() const
{
    return g_holding.load();
}

std::size_t FreedBlockScan::blocks_freed() const
{
    return g_freed.load();
}

} // namespace vc::test

void* operator new(std::size_t n)
{
    // malloc may answer a request for 0 bytes with null, which would be taken for a lack of
    // memory.
    if (void* block = std::malloc(n ? n : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t n)
{
    return ::operator new(n);
}

void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return std::malloc(n ? n : 1);
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return std::malloc(n ? n : 1);
}

void operator delete(void* block) noexcept
{
    Inspect(block);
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

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    ::operator delete(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    ::operator delete(block);
}
