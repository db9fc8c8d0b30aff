#pragma once
// The choices of the pass-phrase reuse window, in list order, each with the
// value it stores in the policy ("Unlimited": the whole history).
#include <span>

namespace vc::security {

struct ReuseChoice
{
    const char* text;
    int value;
};

std::span<const ReuseChoice> ReuseChoices();
// The position of the choice storing the value, or -1 when none does.
int ReuseChoiceIndexOf(int value);
// For a value that comes from outside: its choice, else the next larger
// one, else "Unlimited".
int NearestReuseChoiceIndex(int value);

} // namespace vc::security
