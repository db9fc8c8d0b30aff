#include "allocation_probe.h"

#include <cstdlib>
#include <new>

namespace {
thread_local int t_probes = 0;
thread_local std::size_t t_largest = 0;
} // namespace

namespace vc::test {

AllocationProbe::AllocationProbe()
{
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

} // namespace vc::test

void* operator new(std::size_t n)
{
    if (t_probes > 0 && n > t_largest)
        t_largest = n;
    if (void* block = std::malloc(n ? n : 1))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t n)
{
    return ::operator new(n);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
