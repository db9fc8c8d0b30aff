#pragma once
// The messages that synchronise shared objects and the current user's private
// data after login, create, change and delete objects, and tell the client
// about other users' changes. All timestamps are the server's.
//
// Record lists may hold nulls (a private-data list has one entry per object,
// null where an object carries none); the lists of one request that run
// parallel to its objects are the sender's to keep in step.
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/protocol/messages/vellumcrest_msg_field_table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using msg_object_list = std::vector<std::unique_ptr<vellumcrest_object>>;
using msg_private_data_list = std::vector<std::unique_ptr<vellumcrest_object_private_data>>;

// --- layouts several classes share ---------------------------------------------------

// Requests that ask for what changed since a last-known timestamp.
template <std::uint32_t Tag>
class msg_cr_changes_since : public msg_field_table<msg_cr_changes_since<Tag>, Tag>
{
public:
    std::uint64_t last_known_timestamp = 0;

    auto fields() { return std::tie(last_known_timestamp); }
};

// Requests that create objects or change them: one object (or change record)
// per entry, with the unique-id flag and the private data of the same entry.
template <std::uint32_t Tag> class msg_cr_object_batch : public msg_field_table<msg_cr_object_batch<Tag>, Tag>
{
public:
    msg_object_list objects;
    // True only where a creation or a metadata change asks that its unique id
    // not be checked.
    std::vector<bool> skip_unique_id_check;
    msg_private_data_list private_data; // null where the object carries none

    auto fields() { return std::tie(objects, skip_unique_id_check, private_data); }
};

// Notifications of objects another user created or changed.
template <std::uint32_t Tag> class msg_sn_object_batch : public msg_field_table<msg_sn_object_batch<Tag>, Tag>
{
public:
    std::string user_name; // who made the change
    msg_object_list objects;

    auto fields() { return std::tie(user_name, objects); }
};

// --- synchronising objects after login ----------------------------------------------

// Since the last-known object timestamp of the local database.
using msg_cr_sync_objects = msg_cr_changes_since<49>;

class msg_sr_sync_objects : public msg_field_table<msg_sr_sync_objects, 50, msg_response>
{
public:
    bool complete = false; // nothing to fetch: the client goes on to the private data
    bool database_out_of_step = false;
    std::vector<std::uint64_t> changed_object_ids;

    auto fields() { return std::tie(complete, database_out_of_step, changed_object_ids); }
};

// Matched by position with the ids of the preceding msg_sr_sync_objects,
// which are not repeated.
class msg_cr_get_changed_objects : public msg_field_table<msg_cr_get_changed_objects, 51>
{
public:
    // Per id, the 32-bit time of the newest audit of the object held locally;
    // 0 where the object is not held.
    std::vector<std::uint32_t> audit_timestamps;

    auto fields() { return std::tie(audit_timestamps); }
};

class msg_sr_get_changed_objects : public msg_field_table<msg_sr_get_changed_objects, 52, msg_response>
{
public:
    bool complete = false; // otherwise the client asks again with msg_cr_sync_objects
    msg_object_list objects;
    std::vector<std::uint64_t> deleted_object_ids;
    // The batch's timestamp; an object stamped later is lowered to it.
    std::uint64_t last_known_object_timestamp = 0;

    auto fields() { return std::tie(complete, objects, deleted_object_ids, last_known_object_timestamp); }
};

// Since the last-known private-data timestamp.
using msg_cr_sync_object_private_data = msg_cr_changes_since<53>;

class msg_sr_sync_object_private_data
    : public msg_field_table<msg_sr_sync_object_private_data, 54, msg_response>
{
public:
    bool complete = false;
    bool database_out_of_step = false;
    msg_private_data_list private_data;

    auto fields() { return std::tie(complete, database_out_of_step, private_data); }
};

// --- private data ------------------------------------------------------------------------

class msg_cr_set_object_private_data : public msg_field_table<msg_cr_set_object_private_data, 55>
{
public:
    msg_private_data_list private_data;

    auto fields() { return std::tie(private_data); }
};

class msg_sr_set_object_private_data
    : public msg_field_table<msg_sr_set_object_private_data, 56, msg_response>
{
public:
    std::vector<std::uint64_t> private_data_timestamps; // one per record sent, in order

    auto fields() { return std::tie(private_data_timestamps); }
};

// --- creating and changing objects ------------------------------------------------------

// New objects.
using msg_cr_create_objects = msg_cr_object_batch<57>;
// One change record per object: a lock, unlock, unshare, metadata or share
// list change, a new version, version metadata or a rollback.
using msg_cr_modify_objects = msg_cr_object_batch<60>;

using msg_sn_create_objects = msg_sn_object_batch<59>;
using msg_sn_modify_objects = msg_sn_object_batch<62>;

class msg_sr_create_objects : public msg_field_table<msg_sr_create_objects, 58, msg_response>
{
public:
    std::vector<std::uint64_t> object_ids;              // the new id of each object sent
    std::vector<std::uint64_t> object_timestamps;       // one per object
    std::vector<std::uint64_t> private_data_timestamps; // indexed like the objects
    std::vector<std::uint64_t> deleted_object_ids;
    std::uint64_t last_known_object_timestamp = 0;
    msg_raw64 audit_time; // the server's time for the new audit entries

    auto fields()
    {
        return std::tie(object_ids, object_timestamps, private_data_timestamps, deleted_object_ids,
                        last_known_object_timestamp, audit_time);
    }
};

class msg_sr_modify_objects : public msg_field_table<msg_sr_modify_objects, 61, msg_response>
{
public:
    std::vector<std::uint64_t> object_timestamps;       // one per object sent
    std::vector<std::uint64_t> private_data_timestamps; // indexed like the objects
    std::vector<std::uint64_t> deleted_object_ids;
    std::uint64_t last_known_object_timestamp = 0;
    msg_raw64 audit_time;

    auto fields()
    {
        return std::tie(object_timestamps, private_data_timestamps, deleted_object_ids,
                        last_known_object_timestamp, audit_time);
    }
};

// --- deleting objects ---------------------------------------------------------------------

class msg_cr_delete_objects : public msg_field_table<msg_cr_delete_objects, 63>
{
public:
    std::vector<std::uint64_t> object_ids;

    auto fields() { return std::tie(object_ids); }
};

class msg_sr_delete_objects : public msg_field_table<msg_sr_delete_objects, 64, msg_response>
{
public:
    std::uint64_t deletion_timestamp = 0;

    auto fields() { return std::tie(deletion_timestamp); }
};

class msg_sn_delete_objects : public msg_field_table<msg_sn_delete_objects, 65>
{
public:
    std::string user_name; // who deleted
    std::vector<std::uint64_t> object_ids;
    std::uint64_t deletion_timestamp = 0;

    auto fields() { return std::tie(user_name, object_ids, deletion_timestamp); }
};
