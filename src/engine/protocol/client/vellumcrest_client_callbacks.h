#pragma once
// What the engine asks of the user interface: factories and class tags of its
// own serializable objects, a few values it computes, the user-manager log,
// the notification sink and the session-end hook. Registered once, before the
// first session; every callback but the key-expiry and the policy-lowered
// ones must be set.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>
#include <string>

class vellumcrest_object_unique_id;
class vellumcrest_object_share_list;

using vellumcrest_class_of_kind = std::uint32_t (*)(std::uint32_t kind);
using vellumcrest_class_of_version_metadata = std::uint32_t (*)(std::uint32_t kind,
                                                                std::uint32_t metadata_kind);
using vellumcrest_class_tag_function = std::uint32_t (*)();
using vellumcrest_default_of_kind = std::unique_ptr<vellumcrest_serialized_object> (*)(std::uint32_t kind);
using vellumcrest_default_object = std::unique_ptr<vellumcrest_serialized_object> (*)();
using vellumcrest_key_expiry_function = std::int32_t (*)(const vellumcrest_serialized_object& office_options);
// Whether any security setting of the received policy is weaker than the
// same setting of the stored one.
using vellumcrest_policy_lowered_function = bool (*)(const vellumcrest_serialized_object& stored,
                                                     const vellumcrest_serialized_object& received);
using vellumcrest_unique_id_callback = void (*)(std::uint32_t kind,
                                                const vellumcrest_serialized_object& header,
                                                vellumcrest_object_unique_id& out);
using vellumcrest_user_manager_log_callback =
    void (*)(const std::string& user_name, std::int64_t time, const std::string& log_text,
             std::uint32_t& kind, std::unique_ptr<vellumcrest_serialized_object>& header,
             std::unique_ptr<vellumcrest_serialized_object>& metadata,
             vellumcrest_object_unique_id& unique_id, vellumcrest_object_share_list& share_list);
// Sizes in bytes, the delta factor as a fraction, in the order of the fields
// of vellumcrest_transfer_parameters.
using vellumcrest_transfer_tuning_callback = void (*)(
    const vellumcrest_serialized_object& user_options, std::uint32_t& upload_chunk_size, double& delta_factor,
    std::uint32_t& delta_window_size, std::uint32_t& delta_windows, std::uint32_t& delta_key_size,
    std::uint32_t& upload_memory_limit, std::uint32_t& download_chunk_size,
    std::uint32_t& reconstruction_chunk_size, std::uint32_t& reconstruction_memory_limit);
// Runs on whatever engine thread reports, with the client lock held: it must
// only hand the event on, never wait for the user interface.
using vellumcrest_notification_callback = void (*)(std::int32_t code, std::uintptr_t user_data,
                                                   std::int32_t a, std::int32_t b);
// Runs without the client lock when a session ends, before its database closes.
using vellumcrest_session_end_callback = void (*)(bool remote);

struct vellumcrest_client_callbacks
{
    vellumcrest_object_builder object_builder = nullptr;                    // 1
    vellumcrest_class_of_kind header_class = nullptr;                       // 2
    vellumcrest_class_of_kind metadata_class = nullptr;                     // 3
    vellumcrest_class_of_version_metadata version_metadata_class = nullptr; // 4
    vellumcrest_class_of_kind private_data_class = nullptr;                 // 5
    vellumcrest_class_tag_function user_options_class = nullptr;            // 6
    vellumcrest_class_tag_function office_options_class = nullptr;          // 7
    vellumcrest_class_of_kind persistent_state_class = nullptr;             // 8
    vellumcrest_class_tag_function chat_message_class = nullptr;            // 9
    vellumcrest_default_of_kind default_private_data = nullptr;             // 10
    vellumcrest_default_object default_user_options = nullptr;              // 11
    vellumcrest_default_object default_office_options = nullptr;            // 12
    vellumcrest_default_of_kind default_persistent_state = nullptr;         // 13
    vellumcrest_key_expiry_function key_expiry_months = nullptr;            // 14, may stay unset
    vellumcrest_unique_id_callback unique_id = nullptr;                     // 15
    vellumcrest_user_manager_log_callback user_manager_log = nullptr;       // 16
    vellumcrest_transfer_tuning_callback transfer_tuning = nullptr;         // 17
    vellumcrest_notification_callback notification = nullptr;               // 18
    std::uintptr_t user_data = 0;                           // handed back with every notification
    vellumcrest_session_end_callback session_end = nullptr; // 19
    // 20, may stay unset: then only the security level of a new policy is
    // compared with the stored one's.
    vellumcrest_policy_lowered_function policy_lowered = nullptr;

    // The number (1 to 19) of the first required callback that is unset, 0
    // when all are set. The key-expiry callback and the user-data word are
    // not required.
    int first_missing_required() const;
};
