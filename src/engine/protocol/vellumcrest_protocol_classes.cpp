#include "engine/protocol/vellumcrest_protocol_classes.h"

// --- objects, versions, chat ---
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"

namespace {

template <class... Messages> void register_messages()
{
    (vellumcrest_engine_serializer::register_class<Messages>(engine_layer::protocol), ...);
}

} // namespace

void register_protocol_classes()
{
    // --- login, users, office data, share groups ---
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
