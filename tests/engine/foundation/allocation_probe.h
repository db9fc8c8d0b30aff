#pragma once
// Records the largest single heap request made on the calling thread while a
// probe is alive, so that tests can check that a reader never allocates more
// than its input justifies. Backed by a replacement of the global operator new
// in allocation_probe.cpp.
#include <cstddef>

namespace vc::test {

class AllocationProbe
{
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t largest_request() const;
};

// Remembers the size of every block allocated on the calling thread while it
// is alive, so that tests can compare what a release zeroed with what was
// allocated.
class AllocationSizes
{
public:
    AllocationSizes();
    ~AllocationSizes();
    AllocationSizes(const AllocationSizes&) = delete;
    AllocationSizes& operator=(const AllocationSizes&) = delete;

    // The requested size of a live block allocated in this scope; 0 if unknown.
    static std::size_t size_of(const void* block);
};

} // namespace vc::test
