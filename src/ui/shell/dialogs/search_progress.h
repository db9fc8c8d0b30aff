#pragma once
// What an area's search worker reports as it goes, on the worker's thread:
// the documents' and the messages' workers report to their progress
// dialogs through it (CSearchProgressDialog), tests and benchmarks record
// or drop it.
#include <cstddef>

namespace vc::shell {

class SearchProgress
{
public:
    virtual ~SearchProgress() = default;
    // Before each item: the number examined so far, and of all.
    virtual void ItemReached(std::size_t examined, std::size_t count) = 0;
    virtual void MatchesSoFar(std::size_t matches) = 0;
};

} // namespace vc::shell
