#pragma once
// What the user interface hands the long object requests, one record per
// object. The records and the objects they point to stay the caller's and
// must live until the request's answer; the engine only reads them.
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"

#include <cstdint>

class vellumcrest_serialized_object;

struct vellumcrest_client_set_object_private_data_parameters
{
    std::int64_t object_id = 0;
    vellumcrest_serialized_object* private_data = nullptr; // required
};

struct vellumcrest_client_create_object_parameters
{
    // Of the user snapshot the share list was built from.
    std::int64_t user_directory_timestamp = 0;
    std::uint32_t object_kind = 0; // 1 document, 2 message, 3 backup job
    // Travels to the server as the object's flag; the check against stored
    // objects is skipped (a repeat within the request is still refused).
    bool skip_unique_id_check = false;
    bool lock_after_creation = false;
    vellumcrest_serialized_object* header = nullptr;
    vellumcrest_serialized_object* metadata = nullptr;
    vellumcrest_object_unique_id unique_id;
    vellumcrest_object_share_list share_list;
    std::uint32_t first_version_value = 0;
    vellumcrest_serialized_object* first_version_metadata = nullptr; // none: no first version
    vellumcrest_serialized_object* private_data = nullptr;           // none: no private data
};

struct vellumcrest_client_modify_object_metadata_parameters
{
    std::int64_t object_id = 0;
    bool skip_unique_id_check = false;
    bool keep_locked = false; // false: the change also unlocks
    vellumcrest_serialized_object* header = nullptr;
    vellumcrest_serialized_object* metadata = nullptr;
    vellumcrest_object_unique_id unique_id;
    vellumcrest_serialized_object* private_data = nullptr;
};

struct vellumcrest_client_modify_object_share_list_parameters
{
    std::int64_t user_directory_timestamp = 0;
    std::int64_t object_id = 0;
    bool keep_locked = false;
    // The new list; with combined_view it is the editor's view over several
    // objects and only its differences apply.
    vellumcrest_object_share_list share_list;
    bool combined_view = false;
    vellumcrest_serialized_object* private_data = nullptr;
};
