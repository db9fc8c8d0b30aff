// The users' live presence as the client keeps it between the users
// synchronisation and the session's end, and how it reaches the user
// records handed to the user interface.
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/client/vellumcrest_client_core.h"

#include <algorithm>

namespace {

// Folds ASCII letters only: the bytes of a multibyte character compare as
// they are, so a character is never split or changed by the folding.
unsigned char fold(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

bool less_without_case(const std::string& first, const std::string& second)
{
    return std::lexicographical_compare(first.begin(), first.end(), second.begin(), second.end(),
                                        [](char a, char b) { return fold(a) < fold(b); });
}

} // namespace

void vellumcrest_client_core::apply_user_activity(const vellumcrest_user_activity& activity,
                                                  bool& status_changed)
{
    CriticalSectionLock guard(&lock_);
    status_changed = true;
    const auto found = user_activities_.find(activity.username);
    if (found != user_activities_.end() && found->second->status_text == activity.status_text)
        status_changed = false;
    user_activities_[activity.username] = activity.clone();
}

void vellumcrest_client_core::copy_user_activity(vellumcrest_user& user) const
{
    CriticalSectionLock guard(&lock_);
    if (state_ != kOnline)
        return;
    const auto found = user_activities_.find(user.get_username());
    if (found == user_activities_.end())
        return;
    const vellumcrest_user_activity& activity = *found->second;
    user.set_activity_text(activity.status_text);
    user.online = activity.online;
    user.last_activity = activity.last_activity;
    user.last_login = activity.last_login;
    user.last_logout = activity.last_logout;
}

std::vector<std::string> vellumcrest_client_core::online_usernames() const
{
    CriticalSectionLock guard(&lock_);
    std::vector<std::string> names;
    for (const auto& [name, activity] : user_activities_) {
        if (activity->online)
            names.push_back(name);
    }
    // Names equal without case keep a fixed order between them.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return less_without_case(a, b) || (!less_without_case(b, a) && a < b);
    });
    return names;
}
