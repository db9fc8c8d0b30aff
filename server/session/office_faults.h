#pragma once
// The ways the stand-in server can be told to misbehave on the wire, so that
// a client's refusals can be tested against real bytes. One switch per
// connection (every connection of a server gets the server's switch). The
// table below is the one list of names: `serve --fault NAME`, the test API
// and the end-to-end tests all go through it.
//
// Where each fault shows (packet numbers count the server's packets from 1;
// the greeting is packet 1, msg_sr_init packet 2, the first encrypted one):
//   bad_checksum          the greeting's Adler-32 is off by one bit
//   bad_hmac              msg_sr_init's packet has its last byte flipped
//   replay                msg_sr_init's packet is sent twice
//   reorder               msg_sr_init and a copy of it leave in swapped order
//   size_8193             the first packet declares 8193 bytes
//   size_2                the first packet declares 2 bytes
//   malformed_message     msg_sr_sync_users is cut short (its envelope breaks)
//   wrong_tag             msg_cr_login is answered with tag 31 instead of 29
//   wrong_request_id      msg_sr_login carries the request id plus one
//   unsolicited_response  after the last private-data batch a second one follows
//   wrong_proof           the server's proof in msg_sr_authenticate is off by one bit
//   weak_salt             msg_sr_login's salt is 32 zero bytes
//   weak_rounds           msg_sr_login's round count is one below the minimum
//   out_of_step           the first msg_sr_sync_users says the database is out of step
//   other_magic_number    msg_sr_authenticate carries another magic number
//   silence               after the greeting the server neither answers nor probes
//   partial_flood         before the greeting, first chunks of 1025 messages that never end
//   length_mismatch       the first packet's message is one byte shorter than declared
//   forged_chat_line      chat lines this connection sends reach the others with
//                         their last byte flipped (they no longer decrypt)
//   chat_line_from_stranger  chat lines this connection sends reach the others
//                         under a sender who is not in the chat
//   lost_upload_answer    an upload chunk is stored (and the others told
//                         of it) but the connection closes instead of answering
//   taken_away_sent_whole an object a change took away from the user reaches
//                         the user's synchronisation as the stored object, not
//                         as a deletion: the client decides from its share list
// The two chat switches and the taken-away objects leave the session itself
// alone; the lost upload answer ends it only at an upload.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vc::office {

enum class office_fault : std::uint8_t {
    none,
    bad_checksum,
    bad_hmac,
    replay,
    reorder,
    size_8193,
    size_2,
    malformed_message,
    wrong_tag,
    wrong_request_id,
    unsolicited_response,
    wrong_proof,
    weak_salt,
    weak_rounds,
    out_of_step,
    other_magic_number,
    silence,
    partial_flood,
    length_mismatch,
    forged_chat_line,
    chat_line_from_stranger,
    lost_upload_answer,
    taken_away_sent_whole,
};

struct office_fault_entry
{
    std::string_view name;
    office_fault fault;
};

inline constexpr office_fault_entry kOfficeFaults[] = {
    {"bad_checksum", office_fault::bad_checksum},
    {"bad_hmac", office_fault::bad_hmac},
    {"replay", office_fault::replay},
    {"reorder", office_fault::reorder},
    {"size_8193", office_fault::size_8193},
    {"size_2", office_fault::size_2},
    {"malformed_message", office_fault::malformed_message},
    {"wrong_tag", office_fault::wrong_tag},
    {"wrong_request_id", office_fault::wrong_request_id},
    {"unsolicited_response", office_fault::unsolicited_response},
    {"wrong_proof", office_fault::wrong_proof},
    {"weak_salt", office_fault::weak_salt},
    {"weak_rounds", office_fault::weak_rounds},
    {"out_of_step", office_fault::out_of_step},
    {"other_magic_number", office_fault::other_magic_number},
    {"silence", office_fault::silence},
    {"partial_flood", office_fault::partial_flood},
    {"length_mismatch", office_fault::length_mismatch},
    {"forged_chat_line", office_fault::forged_chat_line},
    {"chat_line_from_stranger", office_fault::chat_line_from_stranger},
    {"lost_upload_answer", office_fault::lost_upload_answer},
    {"taken_away_sent_whole", office_fault::taken_away_sent_whole},
};

// Whether the switch ends the client's session at its login (as against
// spoiling what the connection relays to other clients, or ending it at an
// upload).
constexpr bool office_fault_ends_session(office_fault fault)
{
    return fault != office_fault::forged_chat_line && fault != office_fault::chat_line_from_stranger &&
           fault != office_fault::lost_upload_answer && fault != office_fault::taken_away_sent_whole;
}

constexpr std::span<const office_fault_entry> office_faults()
{
    return kOfficeFaults;
}

// The switch of a name in the table; none for any other text ("none" too).
constexpr std::optional<office_fault> find_office_fault(std::string_view name)
{
    for (const office_fault_entry& entry : kOfficeFaults)
        if (entry.name == name)
            return entry.fault;
    return std::nullopt;
}

constexpr std::string_view office_fault_name(office_fault fault)
{
    for (const office_fault_entry& entry : kOfficeFaults)
        if (entry.fault == fault)
            return entry.name;
    return "none";
}

} // namespace vc::office
