/*
 * Gathers objects for each member into runs of one kind and turns a run into one notice. The add
 * methods fill the map; send then walks it, by member name and, within a member, in the order the
 * runs arose.
 */
#include "server/session/office_member_notices.h"

#include "engine/objects/stored/vellumcrest_object.h"

#include <utility>

namespace vc::office {

namespace {

template <typename Notice>
Notice filled(const std::string& acting_user, std::vector<std::unique_ptr<vellumcrest_object>>& objects)
{
    Notice notice;
    notice.user_name = acting_user;
    // The objects move into the notice and leave null pointers in the run, so send is good for one
    // call.
    for (auto& object : objects)
        notice.objects.push_back(std::move(object));
    return notice;
}

} // namespace

member_notices::member_notices(std::string acting_user) : acting_user_(std::move(acting_user)) {}

void member_notices::add_change(const std::string& member, std::unique_ptr<vellumcrest_object> change)
{
    add(member, false, std::move(change));
}

void member_notices::add_whole(const std::string& member, std::unique_ptr<vellumcrest_object> object)
{
    add(member, true, std::move(object));
}

void member_notices::add(const std::string& member, bool whole, std::unique_ptr<vellumcrest_object> object)
{
    std::vector<run>& runs = runs_[member];
    // Change, change, whole, change makes three runs; joining the last change to the first two
    // would send it ahead of the whole object.
    if (runs.empty() || runs.back().whole != whole)
        runs.push_back({whole, {}});
    runs.back().objects.push_back(std::move(object));
}

void member_notices::send(const sender& send)
{
    for (auto& [member, runs] : runs_) {
        const std::vector<std::string> only{member};
        for (run& each : runs) {
            if (each.whole) {
                msg_sn_create_objects notice = filled<msg_sn_create_objects>(acting_user_, each.objects);
                send(notice, only);
            } else {
                msg_sn_modify_objects notice = filled<msg_sn_modify_objects>(acting_user_, each.objects);
                send(notice, only);
            }
        }
    }
}

} // namespace vc::office
