#pragma once
// The catalogue of wire messages: for every message class tag, its class name,
// its kind and the tag it pairs with. Both ends' dispatchers classify what
// they receive with it; the factories are the engine object builder's
// (register_protocol_classes), so the catalogue needs no message class.
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>

enum class msg_kind : std::uint8_t {
    request,      // msg_cr_*: sent by the client, answered by the response of the next tag
    response,     // msg_sr_*: sent by the server, answers the request of the previous tag
    notification, // msg_sn_*: sent by the server on its own
};

struct msg_catalogue_entry
{
    std::uint32_t tag;
    const char* class_name;
    msg_kind kind;
    // A request's response, a response's request, or the request that answers
    // a notification; 0 when there is none.
    std::uint32_t paired_tag;
};

inline constexpr msg_catalogue_entry kMsgCatalogue[] = {
    {27, "msg_sn_init", msg_kind::notification, 87},
    {28, "msg_cr_login", msg_kind::request, 29},
    {29, "msg_sr_login", msg_kind::response, 28},
    {30, "msg_cr_authenticate", msg_kind::request, 31},
    {31, "msg_sr_authenticate", msg_kind::response, 30},
    {32, "msg_sn_remote_disconnect", msg_kind::notification, 0},
    {33, "msg_cr_sync_users", msg_kind::request, 34},
    {34, "msg_sr_sync_users", msg_kind::response, 33},
    {35, "msg_sn_user_activity", msg_kind::notification, 0},
    {36, "msg_cr_modify_user", msg_kind::request, 37},
    {37, "msg_sr_modify_user", msg_kind::response, 36},
    {38, "msg_sn_modify_user", msg_kind::notification, 0},
    {39, "msg_cr_modify_user_private_data", msg_kind::request, 40},
    {40, "msg_sr_modify_user_private_data", msg_kind::response, 39},
    {41, "msg_cr_set_user_key_signatures", msg_kind::request, 42},
    {42, "msg_sr_set_user_key_signatures", msg_kind::response, 41},
    {43, "msg_cr_manage_users", msg_kind::request, 44},
    {44, "msg_sr_manage_users", msg_kind::response, 43},
    {45, "msg_sn_manage_users", msg_kind::notification, 0},
    {46, "msg_cr_set_share_groups", msg_kind::request, 47},
    {47, "msg_sr_set_share_groups", msg_kind::response, 46},
    {48, "msg_sn_set_share_groups", msg_kind::notification, 0},
    {49, "msg_cr_sync_objects", msg_kind::request, 50},
    {50, "msg_sr_sync_objects", msg_kind::response, 49},
    {51, "msg_cr_get_changed_objects", msg_kind::request, 52},
    {52, "msg_sr_get_changed_objects", msg_kind::response, 51},
    {53, "msg_cr_sync_object_private_data", msg_kind::request, 54},
    {54, "msg_sr_sync_object_private_data", msg_kind::response, 53},
    {55, "msg_cr_set_object_private_data", msg_kind::request, 56},
    {56, "msg_sr_set_object_private_data", msg_kind::response, 55},
    {57, "msg_cr_create_objects", msg_kind::request, 58},
    {58, "msg_sr_create_objects", msg_kind::response, 57},
    {59, "msg_sn_create_objects", msg_kind::notification, 0},
    {60, "msg_cr_modify_objects", msg_kind::request, 61},
    {61, "msg_sr_modify_objects", msg_kind::response, 60},
    {62, "msg_sn_modify_objects", msg_kind::notification, 0},
    {63, "msg_cr_delete_objects", msg_kind::request, 64},
    {64, "msg_sr_delete_objects", msg_kind::response, 63},
    {65, "msg_sn_delete_objects", msg_kind::notification, 0},
    {66, "msg_cr_upload_object_version_chunk", msg_kind::request, 67},
    {67, "msg_sr_upload_object_version_chunk", msg_kind::response, 66},
    {68, "msg_cr_download_object_version_chunks", msg_kind::request, 69},
    {69, "msg_sr_download_object_version_chunks", msg_kind::response, 68},
    {72, "msg_cr_open_chat", msg_kind::request, 73},
    {73, "msg_sr_open_chat", msg_kind::response, 72},
    {74, "msg_sn_open_chat", msg_kind::notification, 0},
    {75, "msg_cr_chat_message", msg_kind::request, 76},
    {76, "msg_sr_chat_message", msg_kind::response, 75},
    {77, "msg_sn_chat_message", msg_kind::notification, 0},
    {78, "msg_cr_leave_chat", msg_kind::request, 79},
    {79, "msg_sr_leave_chat", msg_kind::response, 78},
    {80, "msg_sn_leave_chat", msg_kind::notification, 0},
    {81, "msg_cr_change_user_status", msg_kind::request, 82},
    {82, "msg_sr_change_user_status", msg_kind::response, 81},
    {84, "msg_cr_set_office_data", msg_kind::request, 85},
    {85, "msg_sr_set_office_data", msg_kind::response, 84},
    {86, "msg_sn_set_office_data", msg_kind::notification, 0},
    {87, "msg_cr_init", msg_kind::request, 88},
    {88, "msg_sr_init", msg_kind::response, 87},
    {91, "msg_cr_get_user_key_recovery_material", msg_kind::request, 92},
    {92, "msg_sr_get_user_key_recovery_material", msg_kind::response, 91},
    {93, "msg_cr_disclose_user_key_recovery_material", msg_kind::request, 94},
    {94, "msg_sr_disclose_user_key_recovery_material", msg_kind::response, 93},
    {95, "msg_cr_recover_user_key", msg_kind::request, 96},
    {96, "msg_sr_recover_user_key", msg_kind::response, 95},
};

inline constexpr std::uint32_t kUnencryptedRequestTag = 87; // msg_cr_init travels before any key exists

constexpr std::span<const msg_catalogue_entry> msg_catalogue()
{
    return kMsgCatalogue;
}

// The entry of a message tag; none for a record class or an unknown tag.
constexpr std::optional<msg_catalogue_entry> find_msg_entry(std::uint32_t tag)
{
    for (const msg_catalogue_entry& entry : kMsgCatalogue)
        if (entry.tag == tag)
            return entry;
    return std::nullopt;
}

// How a client takes a message from the server, by its class tag.
enum class server_message_use : std::uint8_t {
    notification,         // handled at once; its request id is not checked
    outstanding_response, // must answer the outstanding request: tag - 1 and the same request id
    transfer_response,    // matched by request id against the upload chunk or download in flight
    invalid,              // a request, a record, an unknown tag: an invalid message format
};

inline constexpr std::uint32_t kUploadChunkResponseTag = 67;    // msg_sr_upload_object_version_chunk
inline constexpr std::uint32_t kDownloadChunksResponseTag = 69; // msg_sr_download_object_version_chunks

constexpr server_message_use classify_server_message(std::uint32_t tag)
{
    const std::optional<msg_catalogue_entry> entry = find_msg_entry(tag);
    if (!entry)
        return server_message_use::invalid;
    switch (entry->kind) {
    case msg_kind::notification:
        return server_message_use::notification;
    case msg_kind::response:
        return tag == kUploadChunkResponseTag || tag == kDownloadChunksResponseTag
                   ? server_message_use::transfer_response
                   : server_message_use::outstanding_response;
    case msg_kind::request:
        break;
    }
    return server_message_use::invalid;
}

// A server takes requests only; anything else from a client is invalid.
constexpr bool is_client_request(std::uint32_t tag)
{
    const std::optional<msg_catalogue_entry> entry = find_msg_entry(tag);
    return entry && entry->kind == msg_kind::request;
}

namespace msg_catalogue_checks {
constexpr bool pairs_consistent()
{
    for (const msg_catalogue_entry& entry : kMsgCatalogue) {
        const std::optional<msg_catalogue_entry> pair = find_msg_entry(entry.paired_tag);
        switch (entry.kind) {
        case msg_kind::request:
            if (!pair || pair->kind != msg_kind::response || entry.paired_tag != entry.tag + 1 ||
                pair->paired_tag != entry.tag)
                return false;
            break;
        case msg_kind::response:
            if (!pair || pair->kind != msg_kind::request || entry.paired_tag + 1 != entry.tag)
                return false;
            break;
        case msg_kind::notification:
            if (entry.paired_tag != 0 && (!pair || pair->kind != msg_kind::request))
                return false;
            break;
        }
    }
    return true;
}
static_assert(pairs_consistent(), "a request and its response must pair with each other, tag and tag + 1");
static_assert(std::size(kMsgCatalogue) == 65);
} // namespace msg_catalogue_checks
