#pragma once
// office_chat_table: the office's open chats, in memory only. A chat is the
// list of sessions still in it: the opener's and those of the participants
// who were logged in when it opened. A session leaves by its own request or
// when its connection ends; the chat ends with its last session. Ids count
// up from 1 and are never given twice while the table lives.
//
// Sessions, not user names, are the members: a newer login of a user is a
// new client with no chats, and the older connection's chats end for it
// alone.
//
// Not thread-safe: the server's loop (or a test) serialises every call.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace vc::office {

class office_session;

class office_chat_table
{
public:
    using members_type = std::vector<office_session*>;

    // A new chat of the sessions (no repeats, at least one); its id.
    std::uint64_t open(members_type members);
    // The sessions in the chat, in the order they joined; null for a chat
    // that is not open.
    const members_type* members(std::uint64_t chat_id) const;
    bool is_member(std::uint64_t chat_id, const office_session& session) const;
    // Takes the session out of the chat, which ends when it was the last.
    // False when the session was not in it.
    bool leave(std::uint64_t chat_id, const office_session& session);
    // The open chats the session is in, in ascending order.
    std::vector<std::uint64_t> chats_of(const office_session& session) const;
    // Takes the session out of every chat without telling anyone (the
    // session is going away).
    void forget(const office_session& session);

    std::size_t open_chats() const { return chats_.size(); }

private:
    std::map<std::uint64_t, members_type> chats_;
    std::uint64_t next_id_ = 1;
};

} // namespace vc::office
