#pragma once
// Every class tag of the engine in one table: which class a tag names and
// which layer of the engine defines it. Registration with the object builder
// is checked against this table, so a tag can neither be taken twice nor be
// registered by a layer that does not own it. Tags of the user interface's own
// classes (0xFFFF and from 0x10000) are not engine tags and are not listed.
#include <cstdint>
#include <iterator>
#include <optional>

enum class engine_layer : std::uint8_t { foundation, crypto, storage, objects, database, protocol };

struct class_tag_entry
{
    std::uint32_t tag;
    const char* class_name;
    engine_layer layer;
};

inline constexpr class_tag_entry kEngineClassTags[] = {
    {1, "vellumcrest_global_values", engine_layer::objects},
    {2, "vellumcrest_user", engine_layer::objects},
    {3, "vellumcrest_user_key_signature", engine_layer::objects},
    {4, "vellumcrest_user_activity", engine_layer::objects},
    {5, "vellumcrest_object_share_list_entry", engine_layer::objects},
    {6, "vellumcrest_object_share_list", engine_layer::objects},
    {7, "vellumcrest_object_share_list_change", engine_layer::objects},
    {8, "vellumcrest_share_group", engine_layer::objects},
    {9, "vellumcrest_share_groups", engine_layer::objects},
    {10, "vellumcrest_object_audit", engine_layer::objects},
    {11, "vellumcrest_object_key", engine_layer::objects},
    {12, "vellumcrest_object_unique_id", engine_layer::objects},
    {13, "vellumcrest_object_version", engine_layer::objects},
    {14, "vellumcrest_cached_reconstructed_version", engine_layer::objects},
    {15, "vellumcrest_object", engine_layer::objects},
    {16, "vellumcrest_deleted_object", engine_layer::objects},
    {17, "vellumcrest_object_private_data", engine_layer::objects},
    {18, "vellumcrest_persistent_state", engine_layer::objects},
    {19, "ObfuscatedString", engine_layer::foundation},
    {20, "vellumcrest_hashed_passphrase", engine_layer::crypto},
    {21, "vellumcrest_passphrase_key", engine_layer::crypto},
    {22, "vellumcrest_master_keys", engine_layer::crypto},
    {23, "vellumcrest_master_keys::distributed_other_half", engine_layer::crypto},
    {24, "vellumcrest_master_keys::split", engine_layer::crypto},
    {25, "vellumcrest_key_set", engine_layer::crypto},
    {26, "vellumcrest_digital_signature", engine_layer::crypto},
    // 27 to 96: the wire messages, added with the protocol.
    {71, "vellumcrest_chat_session", engine_layer::objects},
    {83, "vellumcrest_office_data", engine_layer::objects},
    {89, "ClearBuffer", engine_layer::foundation},
    {90, "vellumcrest_crypto_manager::shared_key", engine_layer::crypto},
    {97, "vellumcrest_datastore::index", engine_layer::storage},
    {98, "vellumcrest_database index", engine_layer::database},
};

// The entry of a tag, if the table has one.
constexpr std::optional<class_tag_entry> find_class_tag(std::uint32_t tag)
{
    for (const class_tag_entry& entry : kEngineClassTags)
        if (entry.tag == tag)
            return entry;
    return std::nullopt;
}

namespace class_tag_table_checks {
constexpr bool tags_unique()
{
    for (std::size_t i = 0; i < std::size(kEngineClassTags); ++i)
        for (std::size_t j = i + 1; j < std::size(kEngineClassTags); ++j)
            if (kEngineClassTags[i].tag == kEngineClassTags[j].tag)
                return false;
    return true;
}
static_assert(tags_unique(), "a class tag is listed twice");
} // namespace class_tag_table_checks
