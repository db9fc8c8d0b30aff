#pragma once
// Walks the mask of a private-data change record as its rules apply it: each
// rule takes its bit, and a bit no rule took is our own caller's misuse.
// The documents' and the messages' change records apply themselves through
// it.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <cstdint>

namespace vc::shell {

class ChangeMaskWalk
{
public:
    explicit ChangeMaskWalk(std::uint32_t mask) : left_(mask) {}

    // Whether the mask names the bit; it counts as handled either way.
    bool Take(std::uint32_t bit)
    {
        const bool named = (left_ & bit) != 0;
        left_ &= ~bit;
        return named;
    }
    // Takes the bit, and copies the value when the mask names it.
    template <class To, class From> void Copy(std::uint32_t bit, To& to, const From& from)
    {
        if (Take(bit))
            to = from;
    }
    // Fatal ("not all change states handled") when a named bit was not taken.
    void ExpectAllTaken(const char* function) const
    {
        if (left_ != 0)
            VC_FATAL_TEXT(function, "not all change states handled");
    }

private:
    std::uint32_t left_;
};

} // namespace vc::shell
