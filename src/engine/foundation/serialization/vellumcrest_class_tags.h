/*
 * Holds the fixed assignment of class tags to layers and proves at compile time that no tag occurs
 * twice. find_class_tag scans the table and returns a copy of the matching entry; register_class
 * in the engine serializer uses it to compare the owning layer with the one the caller gives.
 * object_builder does not consult the table again: it goes by the factories registered under these
 * tags. Adding a class therefore takes an entry here as well as a registration by the layer named
 * in that entry.
 */
#pragma once
// Every class tag of the engine in one table: which class a tag names and
// which layer of the engine defines it. Registration with the object builder
// is checked against this table, so a tag can neither be taken twice nor be
// registered by a layer that does not own it. Tags of the user interface's own
// classes (0xFFFF and from 0x10000) are not engine tags and are not listed.
#include <cstdint>
#include <iterator>
#include <optional>

// Registration compares layers only for equality, so the order of the enumerators has no effect on
// that check.
enum class engine_layer : std::uint8_t { foundation, crypto, storage, objects, database, protocol };

// A plain literal type, so that the table can be searched in constant expressions and needs no
// initialisation at run time.
struct class_tag_entry
{
    // The number that object headers carry in serialized data. Changing it would make data already
    // written name another class, or none.
    std::uint32_t tag;
    // A label for people: neither the lookup nor the uniqueness check reads it, and some values,
    // such as "vellumcrest_database index", are not valid C++ names.
    const char* class_name;
    // The one layer that may register the tag. Passing another layer to register_class is fatal,
    // even when the tag itself is listed.
    engine_layer layer;
};

// Covers 1 to 98 with 70 left out, which makes 97 entries and matches is_engine_tag. A new tag 99
// needs more than a line here: is_engine_tag would still refuse it, and kHighestEngineTag sizes
// the factory array that is indexed by tag, so both limits have to rise with the table. The
// entries stand in ascending order for the reader's sake only, since neither the lookup nor the
// check below relies on it.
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
    // 27 to 96 except 70, 71, 83, 89, 90: the wire messages.
    {27, "msg_sn_init", engine_layer::protocol},
    {28, "msg_cr_login", engine_layer::protocol},
    {29, "msg_sr_login", engine_layer::protocol},
    {30, "msg_cr_authenticate", engine_layer::protocol},
    {31, "msg_sr_authenticate", engine_layer::protocol},
    {32, "msg_sn_remote_disconnect", engine_layer::protocol},
    {33, "msg_cr_sync_users", engine_layer::protocol},
    {34, "msg_sr_sync_users", engine_layer::protocol},
    {35, "msg_sn_user_activity", engine_layer::protocol},
    {36, "msg_cr_modify_user", engine_layer::protocol},
    {37, "msg_sr_modify_user", engine_layer::protocol},
    {38, "msg_sn_modify_user", engine_layer::protocol},
    {39, "msg_cr_modify_user_private_data", engine_layer::protocol},
    {40, "msg_sr_modify_user_private_data", engine_layer::protocol},
    {41, "msg_cr_set_user_key_signatures", engine_layer::protocol},
    {42, "msg_sr_set_user_key_signatures", engine_layer::protocol},
    {43, "msg_cr_manage_users", engine_layer::protocol},
    {44, "msg_sr_manage_users", engine_layer::protocol},
    {45, "msg_sn_manage_users", engine_layer::protocol},
    {46, "msg_cr_set_share_groups", engine_layer::protocol},
    {47, "msg_sr_set_share_groups", engine_layer::protocol},
    {48, "msg_sn_set_share_groups", engine_layer::protocol},
    {49, "msg_cr_sync_objects", engine_layer::protocol},
    {50, "msg_sr_sync_objects", engine_layer::protocol},
    {51, "msg_cr_get_changed_objects", engine_layer::protocol},
    {52, "msg_sr_get_changed_objects", engine_layer::protocol},
    {53, "msg_cr_sync_object_private_data", engine_layer::protocol},
    {54, "msg_sr_sync_object_private_data", engine_layer::protocol},
    {55, "msg_cr_set_object_private_data", engine_layer::protocol},
    {56, "msg_sr_set_object_private_data", engine_layer::protocol},
    {57, "msg_cr_create_objects", engine_layer::protocol},
    {58, "msg_sr_create_objects", engine_layer::protocol},
    {59, "msg_sn_create_objects", engine_layer::protocol},
    {60, "msg_cr_modify_objects", engine_layer::protocol},
    {61, "msg_sr_modify_objects", engine_layer::protocol},
    {62, "msg_sn_modify_objects", engine_layer::protocol},
    {63, "msg_cr_delete_objects", engine_layer::protocol},
    {64, "msg_sr_delete_objects", engine_layer::protocol},
    {65, "msg_sn_delete_objects", engine_layer::protocol},
    {66, "msg_cr_upload_object_version_chunk", engine_layer::protocol},
    {67, "msg_sr_upload_object_version_chunk", engine_layer::protocol},
    {68, "msg_cr_download_object_version_chunks", engine_layer::protocol},
    {69, "msg_sr_download_object_version_chunks", engine_layer::protocol},
    {71, "vellumcrest_chat_session", engine_layer::objects},
    {72, "msg_cr_open_chat", engine_layer::protocol},
    {73, "msg_sr_open_chat", engine_layer::protocol},
    {74, "msg_sn_open_chat", engine_layer::protocol},
    {75, "msg_cr_chat_message", engine_layer::protocol},
    {76, "msg_sr_chat_message", engine_layer::protocol},
    {77, "msg_sn_chat_message", engine_layer::protocol},
    {78, "msg_cr_leave_chat", engine_layer::protocol},
    {79, "msg_sr_leave_chat", engine_layer::protocol},
    {80, "msg_sn_leave_chat", engine_layer::protocol},
    {81, "msg_cr_change_user_status", engine_layer::protocol},
    {82, "msg_sr_change_user_status", engine_layer::protocol},
    {83, "vellumcrest_office_data", engine_layer::objects},
    {84, "msg_cr_set_office_data", engine_layer::protocol},
    {85, "msg_sr_set_office_data", engine_layer::protocol},
    {86, "msg_sn_set_office_data", engine_layer::protocol},
    {87, "msg_cr_init", engine_layer::protocol},
    {88, "msg_sr_init", engine_layer::protocol},
    {89, "ClearBuffer", engine_layer::foundation},
    {90, "vellumcrest_crypto_manager::shared_key", engine_layer::crypto},
    {91, "msg_cr_get_user_key_recovery_material", engine_layer::protocol},
    {92, "msg_sr_get_user_key_recovery_material", engine_layer::protocol},
    {93, "msg_cr_disclose_user_key_recovery_material", engine_layer::protocol},
    {94, "msg_sr_disclose_user_key_recovery_material", engine_layer::protocol},
    {95, "msg_cr_recover_user_key", engine_layer::protocol},
    {96, "msg_sr_recover_user_key", engine_layer::protocol},
    {97, "vellumcrest_datastore::index", engine_layer::storage},
    {98, "vellumcrest_database index", engine_layer::database},
};

// The entry of a tag, if the table has one.
constexpr std::optional<class_tag_entry> find_class_tag(std::uint32_t tag)
{
    // A linear scan is enough because registration is the user of this lookup, not the reading of
    // each object. Tag 19 stops at the nineteenth entry, while 0, 70 or 99 runs through the whole
    // table and ends in nullopt. The result is a copy, but its class_name still points at a string
    // literal and so stays valid.
    for (const class_tag_entry& entry : kEngineClassTags)
        if (entry.tag == tag)
            return entry;
    return std::nullopt;
}

namespace class_tag_table_checks {
// Compares the entries pair by pair, so duplicates are found wherever they stand. Were the last
// entry numbered 97 like the one before it, the pair i = 95, j = 96 would match and the result
// would be false.
constexpr bool tags_unique()
{
    // j starts after i, so each pair is compared once and no entry is compared with itself, which
    // would always match.
    for (std::size_t i = 0; i < std::size(kEngineClassTags); ++i)
        for (std::size_t j = i + 1; j < std::size(kEngineClassTags); ++j)
            if (kEngineClassTags[i].tag == kEngineClassTags[j].tag)
                return false;
    return true;
}
// Stops the build of every source that includes this header when a tag repeats. It checks
// uniqueness only; whether a tag lies in the accepted range is tested when its class is
// registered.
static_assert(tags_unique(), "a class tag is listed twice");
} // namespace class_tag_table_checks
