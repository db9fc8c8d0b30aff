/*
 * Gives the object builder the message types it can create, all under engine_layer::protocol. The
 * types are written once as template arguments, and register_messages() expands each list into one
 * register_class call per type, so a new message is covered by adding it to a list and including
 * its header.
 */
#include "engine/protocol/vellumcrest_protocol_classes.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"

namespace {

// Folds over the comma operator, so the calls run one after another in the order of the list:
// given msg_sn_init and msg_cr_login, it registers msg_sn_init first. The list is fixed at compile
// time, and a misspelt or undeclared type stops the build.
template <class... Messages> void register_messages()
{
    (vellumcrest_engine_serializer::register_class<Messages>(engine_layer::protocol), ...);
}

} // namespace

// Nothing here records that it has run, so a second call goes through every registration again.
// The two lists differ only in grouping; both use the same layer.
void register_protocol_classes()
{
    // --- login, users, office data, share groups ---
    register_messages<
        msg_sn_init, msg_cr_login, msg_sr_login, msg_cr_authenticate, msg_sr_authenticate,
        msg_sn_remote_disconnect, msg_cr_sync_users, msg_sr_sync_users, msg_sn_user_activity,
        msg_cr_modify_user, msg_sr_modify_user, msg_sn_modify_user, msg_cr_modify_user_private_data,
        msg_sr_modify_user_private_data, msg_cr_set_user_key_signatures, msg_sr_set_user_key_signatures,
        msg_cr_manage_users, msg_sr_manage_users, msg_sn_manage_users, msg_cr_set_share_groups,
        msg_sr_set_share_groups, msg_sn_set_share_groups, msg_cr_change_user_status,
        msg_sr_change_user_status, msg_cr_set_office_data, msg_sr_set_office_data, msg_sn_set_office_data,
        msg_cr_init, msg_sr_init, msg_cr_get_user_key_recovery_material,
        msg_sr_get_user_key_recovery_material, msg_cr_disclose_user_key_recovery_material,
        msg_sr_disclose_user_key_recovery_material, msg_cr_recover_user_key, msg_sr_recover_user_key>();
    // --- objects, versions, chat ---
    register_messages<
        msg_cr_sync_objects, msg_sr_sync_objects, msg_cr_get_changed_objects, msg_sr_get_changed_objects,
        msg_cr_sync_object_private_data, msg_sr_sync_object_private_data, msg_cr_set_object_private_data,
        msg_sr_set_object_private_data, msg_cr_create_objects, msg_sr_create_objects, msg_sn_create_objects,
        msg_cr_modify_objects, msg_sr_modify_objects, msg_sn_modify_objects, msg_cr_delete_objects,
        msg_sr_delete_objects, msg_sn_delete_objects, msg_cr_upload_object_version_chunk,
        msg_sr_upload_object_version_chunk, msg_cr_download_object_version_chunks,
        msg_sr_download_object_version_chunks, msg_cr_open_chat, msg_sr_open_chat, msg_sn_open_chat,
        msg_cr_chat_message, msg_sr_chat_message, msg_sn_chat_message, msg_cr_leave_chat, msg_sr_leave_chat,
        msg_sn_leave_chat>();
}
