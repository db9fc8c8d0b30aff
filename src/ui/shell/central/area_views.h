#pragma once
// The list areas' views as the central interface switches between them:
// each area's current filter, making one area the active one (the others
// show their filter inactive) and enabling the list controls.
#include "ui/shell/ports/pane_host_port.h"

#include <cstdint>

namespace vc::shell {

class AreaViews
{
public:
    virtual ~AreaViews() = default;

    virtual std::uint32_t CurrentFilter(AreaType area) const = 0;
    // The area becomes the active one with the filter (0 keeps its current
    // one) and displays it; every other area displays its filter inactive.
    virtual void Activate(AreaType area, std::uint32_t filter) = 0;
    // The list controls of all four areas, the filter tree and the list panes.
    virtual void EnableAll(bool enable) = 0;
};

} // namespace vc::shell
