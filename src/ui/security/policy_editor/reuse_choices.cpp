/*
 * Keeps one fixed table of reuse choices and answers both lookups by scanning it, so a position
 * returned here is also an index into the span.
 */
#include "ui/security/policy_editor/reuse_choices.h"

#include "ui/security/policy_editor/office_options_ids.h"

#include <iterator>

namespace vc::security {

namespace {

constexpr ReuseChoice kReuseChoices[] = {
    {"Unlimited", kReuseUnlimited},
    {"1 month", 1},
    {"2 months", 2},
    {"3 months", 3},
    {"4 months", 4},
    {"5 months", 5},
    {"6 months", 6},
    {"12 months", 12},
    {"18 months", 18},
    {"24 months", 24},
    {"36 months", 36},
};

} // namespace

std::span<const ReuseChoice> ReuseChoices()
{
    return kReuseChoices;
}

int ReuseChoiceIndexOf(int value)
{
    for (int index = 0; index < static_cast<int>(std::size(kReuseChoices)); ++index) {
        if (kReuseChoices[index].value == value)
            return index;
    }
    return -1;
}

int NearestReuseChoiceIndex(int value)
{
    int nearest = 0; // "Unlimited"
    for (int index = 0; index < static_cast<int>(std::size(kReuseChoices)); ++index) {
        const int choice = kReuseChoices[index].value;
        // Starting from kReuseUnlimited, a choice wins only by being smaller yet large enough: 7
        // takes 12 and then refuses 18, while 40 keeps index 0.
        if (choice >= value && choice < kReuseChoices[nearest].value)
            nearest = index;
    }
    return nearest;
}

} // namespace vc::security
