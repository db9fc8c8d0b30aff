#pragma once
// The payloads the engine parks under an id for the user interface to collect:
// one for the result of a request or transfer event, one for a server
// notification or the synchronisation summary. Fields that no event fills are
// left out; a new record has empty texts and arrays, zero ids and times,
// progress 0 and trust level 1.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_user;

// The notice that the office's security policy changed in a way the user
// should know of: code 0x34, a the reasons below, b the id under which the
// engine keeps the notice (take_office_policy_notice). The notice carries its
// own signer: the stored office data may have been replaced again, or the
// session ended, by the time the user interface gets to it.
inline constexpr std::int32_t kOfficePolicyNoticeCode = 0x34;
inline constexpr std::int32_t kOfficePolicyLowered = 1;   // a lower level or a weaker setting
inline constexpr std::int32_t kOfficePolicyNewSigner = 2; // an officer never seen signing it

struct vellumcrest_office_policy_notice
{
    std::string signer_user_name; // as the office data's signature names the officer
    std::int32_t reasons = 0;     // kOfficePolicyLowered and kOfficePolicyNewSigner
};

class vellumcrest_client_request_data
{
public:
    vellumcrest_client_request_data();
    ~vellumcrest_client_request_data();
    vellumcrest_client_request_data(const vellumcrest_client_request_data&) = delete;
    vellumcrest_client_request_data& operator=(const vellumcrest_client_request_data&) = delete;

    // "duplicate id" (0x13), the server's reason (0x14), why a request could
    // not be built (0x12)
    std::string text;
    std::unique_ptr<vellumcrest_user> user; // a recovery-material answer's user
    std::int64_t object_id = 0;             // transfer events, an opened chat, a manage-users log
    std::vector<std::int64_t> object_ids;   // ids the server gave to created objects
    std::vector<std::int64_t> colliding_positions;
    std::vector<std::int64_t> colliding_ids;
    std::vector<std::int64_t> further_ids; // the deleted ids of a create or modify answer
    double progress = 0.0;                 // 0 to 0.999 while a transfer runs
    std::int32_t trust_level = 1;          // of an opened chat's signer
    std::int64_t last_known_object_timestamp = 0;
    std::int64_t last_known_private_data_timestamp = 0;
};

// The version a merged change uploaded to, as the change left it: how far
// another user's upload has come, and whether it ended.
struct vellumcrest_client_notified_version
{
    std::uint32_t version_id = 0; // 0: the change uploaded nothing
    std::int64_t size = 0;        // bytes of it the office holds
    double share = 0.0;           // of the upload done, as its uploader reported; 1 when complete
    bool complete = false;
};

class vellumcrest_client_notification_data
{
public:
    vellumcrest_client_notification_data();
    virtual ~vellumcrest_client_notification_data();
    vellumcrest_client_notification_data(const vellumcrest_client_notification_data&) = delete;
    vellumcrest_client_notification_data& operator=(const vellumcrest_client_notification_data&) = delete;

    std::string user_name;                 // who caused the event
    std::vector<std::string> participants; // of an opened chat
    std::string status_text;
    bool status_changed = false;
    bool online = false;
    bool already_online = false; // a status change rather than a new login
    std::int64_t login_time = 0;
    std::int64_t activity_time = 0;
    std::int64_t logout_time = 0;
    std::int64_t chat_id = 0;
    std::vector<std::int64_t> object_ids;
    std::vector<std::uint32_t> modify_flags; // per modified object, in the order of the ids
    std::vector<vellumcrest_client_notified_version> uploaded_versions; // likewise
    std::unique_ptr<vellumcrest_serialized_object> chat_message;
    std::int32_t trust_level = 1;
    std::int64_t last_known_object_timestamp = 0;
    std::int64_t last_known_private_data_timestamp = 0;
    std::int64_t previous_object_timestamp = 0;
    std::int64_t previous_private_data_timestamp = 0;
};
