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

} // namespace vc::test
