/*
 * Maps a chat id to the list of session pointers still in it and matches sessions by address. A
 * chat enters through open with at least one member, and the leave that empties it also erases it,
 * so a stored list is not empty. forget is chats_of followed by leave.
 */
#include "server/session/office_chat_table.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>

namespace vc::office {

std::uint64_t office_chat_table::open(members_type members)
{
    if (members.empty())
        VC_FATAL("office_chat_table::open");
    const std::uint64_t id = next_id_++;
    chats_.emplace(id, std::move(members));
    return id;
}

const office_chat_table::members_type* office_chat_table::members(std::uint64_t chat_id) const
{
    // The returned pointer looks into the map: it survives other chats opening and ending, but not
    // the end of this one.
    const auto found = chats_.find(chat_id);
    return found == chats_.end() ? nullptr : &found->second;
}

bool office_chat_table::is_member(std::uint64_t chat_id, const office_session& session) const
{
    const members_type* in = members(chat_id);
    return in != nullptr && std::find(in->begin(), in->end(), &session) != in->end();
}

bool office_chat_table::leave(std::uint64_t chat_id, const office_session& session)
{
    const auto found = chats_.find(chat_id);
    if (found == chats_.end())
        return false;
    members_type& in = found->second;
    const auto member = std::find(in.begin(), in.end(), &session);
    if (member == in.end())
        return false;
    in.erase(member);
    if (in.empty())
        chats_.erase(found);
    return true;
}

std::vector<std::uint64_t> office_chat_table::chats_of(const office_session& session) const
{
    std::vector<std::uint64_t> ids;
    for (const auto& [id, in] : chats_)
        if (std::find(in.begin(), in.end(), &session) != in.end())
            ids.push_back(id);
    return ids;
}

void office_chat_table::forget(const office_session& session)
{
    // chats_of returns its own vector, so leave can erase chats during the loop without
    // invalidating an iterator.
    for (const std::uint64_t id : chats_of(session))
        leave(id, session);
}

} // namespace vc::office
