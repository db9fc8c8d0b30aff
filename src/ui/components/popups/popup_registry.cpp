#include "ui/components/popups/popup_registry.h"

#include "ui/components/popups/registered_popup.h"

#include <algorithm>

namespace {
// User-interface thread only, like every window.
PopupRegistry* installed_registry = nullptr;
} // namespace

void PopupRegistry::RegisterPopup(RegisteredPopup* popup)
{
    popups_.push_back(popup);
}

std::size_t PopupRegistry::UnregisterPopup(const RegisteredPopup* popup)
{
    const auto found = std::find(popups_.begin(), popups_.end(), popup);
    if (found != popups_.end())
        popups_.erase(found);
    return popups_.size();
}

void PopupRegistry::KillAllPopups()
{
    // Killing ends modal loops, which run only once control returns to them;
    // no record leaves the list while it is walked.
    for (auto popup = popups_.rbegin(); popup != popups_.rend(); ++popup)
        (*popup)->Kill();
    std::vector<RegisteredPopup*>().swap(popups_);
}

PopupRegistry* PopupRegistry::Installed()
{
    return installed_registry;
}

ScopedPopupRegistry::ScopedPopupRegistry(PopupRegistry& registry) : previous_(installed_registry)
{
    installed_registry = &registry;
}

ScopedPopupRegistry::~ScopedPopupRegistry()
{
    installed_registry = previous_;
}
