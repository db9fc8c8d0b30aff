#pragma once
// The messages about users: synchronising them, changing the current user
// and its private data, key signatures, key recovery material, the user
// manager's batch changes, status texts and presence.
//
// Owned users are never absent when written (a missing one is a program
// error); the lists may hold nulls. msg_sr_get_user_key_recovery_material is
// the one response whose later field depends on success: its user follows
// only a success.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/protocol/messages/vellumcrest_messages_user_layouts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using msg_user_list = std::vector<std::unique_ptr<vellumcrest_user>>;

// --- synchronising users ---------------------------------------------------------

class msg_cr_sync_users : public msg_field_table<msg_cr_sync_users, 33, msg>
{
public:
    std::uint64_t last_known_user_timestamp = 0;
    std::uint32_t user_sync_counter = 0; // 0 while the current user is not held
    ClearBuffer office_data_hash;
    ClearBuffer share_groups_hash;

    auto fields()
    {
        return std::tie(last_known_user_timestamp, user_sync_counter, office_data_hash, share_groups_hash);
    }
};

// One batch of users. Office data and share groups are on the wire whether
// or not they are included; the flags say whether the client takes them.
class msg_sr_sync_users : public msg_field_table<msg_sr_sync_users, 34, msg_response>
{
public:
    bool complete = false;
    bool database_out_of_step = false;
    bool office_data_included = false;
    vellumcrest_office_data office_data;
    bool share_groups_included = false;
    vellumcrest_share_groups share_groups;
    msg_user_list users;
    std::vector<std::unique_ptr<vellumcrest_user_activity>> user_activities;

    auto fields()
    {
        return std::tie(complete, database_out_of_step, office_data_included, office_data,
                        share_groups_included, share_groups, users, user_activities);
    }
};

class msg_sn_user_activity : public msg_field_table<msg_sn_user_activity, 35, msg>
{
public:
    std::unique_ptr<vellumcrest_user_activity> activity;

    auto fields() { return std::tie(activity); }
};

// --- the current user --------------------------------------------------------------

class msg_cr_change_user_status : public msg_field_table<msg_cr_change_user_status, 81, msg>
{
public:
    std::string status_text;

    auto fields() { return std::tie(status_text); }
};
using msg_sr_change_user_status = msg_sr_common_only<82>;

class msg_cr_modify_user : public msg_field_table<msg_cr_modify_user, 36, msg>
{
public:
    std::unique_ptr<vellumcrest_user> user;
    bool office_data_included = false;
    vellumcrest_office_data office_data; // a default record when not included
    ClearBuffer office_data_hash;        // of the replaced office data; empty when not included

    auto fields() { return std::tie(user, office_data_included, office_data, office_data_hash); }
};

// Responses that give the user a new server timestamp.
using msg_sr_modify_user = msg_sr_user_timestamp<37>;
using msg_sr_disclose_user_key_recovery_material = msg_sr_user_timestamp<94>;
using msg_sr_recover_user_key = msg_sr_user_timestamp<96>;

// Messages that carry one user record: a user changed by someone else, the
// current user with new private data, recovery material disclosed, a key
// recovered.
using msg_sn_modify_user = msg_owned_user<38>;
using msg_cr_modify_user_private_data = msg_owned_user<39>;
using msg_cr_disclose_user_key_recovery_material = msg_owned_user<93>;
using msg_cr_recover_user_key = msg_owned_user<95>;

class msg_sr_modify_user_private_data
    : public msg_field_table<msg_sr_modify_user_private_data, 40, msg_response>
{
public:
    std::uint32_t user_sync_counter = 0;

    auto fields() { return std::tie(user_sync_counter); }
};

// --- keys and recovery ---------------------------------------------------------------

class msg_cr_set_user_key_signatures : public msg_field_table<msg_cr_set_user_key_signatures, 41, msg>
{
public:
    std::uint64_t last_known_user_timestamp = 0;
    std::vector<std::unique_ptr<vellumcrest_user_key_signature>> signatures;

    auto fields() { return std::tie(last_known_user_timestamp, signatures); }
};

class msg_sr_set_user_key_signatures
    : public msg_field_table<msg_sr_set_user_key_signatures, 42, msg_response>
{
public:
    std::vector<std::uint64_t> signature_timestamps; // one per signature sent, in order
    msg_user_list users;                             // taken over where a timestamp is 0

    auto fields() { return std::tie(signature_timestamps, users); }
};

class msg_cr_get_user_key_recovery_material
    : public msg_field_table<msg_cr_get_user_key_recovery_material, 91, msg>
{
public:
    std::string user_name;
    std::uint64_t user_timestamp = 0;

    auto fields() { return std::tie(user_name, user_timestamp); }
};

// The user holding the material follows a success only. A writer holding a
// user with success false, or none with success true, is a program error.
class msg_sr_get_user_key_recovery_material : public msg_with_tag<92, msg_response>
{
public:
    std::unique_ptr<vellumcrest_user> user;

protected:
    void bufferize_response_fields(vellumcrest_serializer& serializer) override;
};

// --- user management ----------------------------------------------------------------

class msg_cr_manage_users : public msg_field_table<msg_cr_manage_users, 43, msg>
{
public:
    msg_user_list users;
    std::unique_ptr<vellumcrest_object> log_object; // records the operation

    auto fields() { return std::tie(users, log_object); }
};

class msg_sr_manage_users : public msg_field_table<msg_sr_manage_users, 44, msg_response>
{
public:
    bool details = false; // with success false: the error text names the users that failed
    std::vector<std::uint64_t> user_timestamps; // one per user sent
    std::uint64_t log_object_id = 0;
    std::uint64_t log_object_timestamp = 0;
    msg_raw64 audit_time; // the server's time for the log object's audit entries

    auto fields()
    {
        return std::tie(details, user_timestamps, log_object_id, log_object_timestamp, audit_time);
    }
};

class msg_sn_manage_users : public msg_field_table<msg_sn_manage_users, 45, msg>
{
public:
    msg_user_list users;

    auto fields() { return std::tie(users); }
};
