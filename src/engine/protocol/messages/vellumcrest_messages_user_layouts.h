#pragma once
// The layouts that several login, user, office data and share-group messages
// share: one template per layout, one alias per class (in the group headers).
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/messages/vellumcrest_msg_field_table.h"

#include <cstdint>
#include <memory>

// Responses with the common fields only: request id, success, error text.
template <std::uint32_t Tag> using msg_sr_common_only = msg_with_tag<Tag, msg_response>;

// Responses that give a user its new server timestamp.
template <std::uint32_t Tag>
class msg_sr_user_timestamp : public msg_field_table<msg_sr_user_timestamp<Tag>, Tag, msg_response>
{
public:
    std::uint64_t user_timestamp = 0;

    auto fields() { return std::tie(user_timestamp); }
};

// Messages that carry one whole user record.
template <std::uint32_t Tag> class msg_owned_user : public msg_field_table<msg_owned_user<Tag>, Tag>
{
public:
    std::unique_ptr<vellumcrest_user> user;

    auto fields() { return std::tie(user); }
};

// Notifications that carry one record embedded, written through its own class.
template <std::uint32_t Tag, class Record>
class msg_sn_record : public msg_field_table<msg_sn_record<Tag, Record>, Tag>
{
public:
    Record record;

    auto fields() { return std::tie(record); }
};
