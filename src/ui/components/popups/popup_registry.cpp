#include "ui/components/popups/popup_registry.h"

#include "ui/components/popups/registered_popup.h"

#include <algorithm>
#include <iterator>

namespace {
// User-interface thread only, like every window. The newest registry still
// installed is the one pop-ups use; installations may end in any order (two
// windows of one process need not close in the order they opened).
std::vector<PopupRegistry*>& InstalledRegistries()
{
    static std::vector<PopupRegistry*> installed;
    return installed;
}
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
    const std::vector<PopupRegistry*>& installed = InstalledRegistries();
    return installed.empty() ? nullptr : installed.back();
}

ScopedPopupRegistry::ScopedPopupRegistry(PopupRegistry& registry) : registry_(&registry)
{
    InstalledRegistries().push_back(registry_);
}

ScopedPopupRegistry::~ScopedPopupRegistry()
{
    // Only this installation ends: a registry installed after it stays
    // installed, and a registry installed before it never comes back once
    // its own installation has ended.
    std::vector<PopupRegistry*>& installed = InstalledRegistries();
    const auto mine = std::find(installed.rbegin(), installed.rend(), registry_);
    if (mine != installed.rend())
        installed.erase(std::next(mine).base());
}
