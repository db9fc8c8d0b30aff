#pragma once
// The messages of chats: opening one, its messages (encrypted with the
// session's chat key before they reach these classes) and leaving it.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/protocol/messages/vellumcrest_msg_field_table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

// Messages that carry one chat session: the session the client opens (chat
// id 0 until the server answers) or one another user opened.
template <std::uint32_t Tag> class msg_chat_session : public msg_field_table<msg_chat_session<Tag>, Tag>
{
public:
    std::unique_ptr<vellumcrest_chat_session> session;

    auto fields() { return std::tie(session); }
};

using msg_cr_open_chat = msg_chat_session<72>;
using msg_sn_open_chat = msg_chat_session<74>;

class msg_sr_open_chat : public msg_field_table<msg_sr_open_chat, 73, msg_response>
{
public:
    std::uint64_t chat_id = 0; // the new chat's id

    auto fields() { return std::tie(chat_id); }
};

class msg_cr_chat_message : public msg_field_table<msg_cr_chat_message, 75>
{
public:
    std::uint64_t chat_id = 0;
    ClearBuffer message; // encrypted with the session's chat key

    auto fields() { return std::tie(chat_id, message); }
};

class msg_sn_chat_message : public msg_field_table<msg_sn_chat_message, 77>
{
public:
    std::string sender; // user name
    std::uint64_t chat_id = 0;
    ClearBuffer message; // encrypted with the session's chat key

    auto fields() { return std::tie(sender, chat_id, message); }
};

class msg_cr_leave_chat : public msg_field_table<msg_cr_leave_chat, 78>
{
public:
    std::uint64_t chat_id = 0;

    auto fields() { return std::tie(chat_id); }
};

class msg_sn_leave_chat : public msg_field_table<msg_sn_leave_chat, 80>
{
public:
    std::string user_name; // who left
    std::uint64_t chat_id = 0;

    auto fields() { return std::tie(user_name, chat_id); }
};

// Responses with the common fields only.
using msg_sr_chat_message = msg_with_tag<76, msg_response>;
using msg_sr_leave_chat = msg_with_tag<79, msg_response>;
