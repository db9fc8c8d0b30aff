// The transport's hooks on the engine facade: connection events, byte
// counts, the idle pump, and every message from the server checked and
// handed to its handler.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/messages/vellumcrest_msg_catalogue.h"

#include <iterator>

namespace {

// Totals above one KiB travel in KiB, flagged in bit 31 of the progress.
void notify_total(vellumcrest_client_core& core, std::int32_t code, std::uint64_t total,
                  std::int32_t progress)
{
    constexpr std::uint32_t kInKiB = 0x80000000u;
    // Exactly 1024 still travels as plain bytes; 1025 is the first total sent in KiB, as 1.
    if (total > 1024) {
        const std::uint64_t kib = total / 1024;
        // Division drops the remainder, so 3000000 bytes become 2929. The cap keeps the cast to a
        // signed 32-bit value from turning huge totals negative.
        const auto b = static_cast<std::int32_t>(kib > 0x7FFFFFFFu ? 0x7FFFFFFFu : kib);
        // The flag is set in unsigned arithmetic, because bit 31 is the sign bit of the parameter:
        // progress 50 goes out as 0x80000032, which reads as negative until the flag is masked
        // off.
        core.send_notification(code, static_cast<std::int32_t>(static_cast<std::uint32_t>(progress) | kInKiB),
                               b);
        return;
    }
    core.send_notification(code, progress, static_cast<std::int32_t>(total));
}

} // namespace

// Every message a server may send, with its handler.
const vellumcrest_client::dispatch_entry* vellumcrest_client::find_dispatch_entry(std::uint32_t tag)
{
    // Built once and searched from the top. A tag missing here makes on_client_message end the
    // session, so a new server message needs an entry as well as a handler.
    static const dispatch_entry kTable[] = {
        {27, &vellumcrest_client::handle_init},
        {29, &vellumcrest_client::handle_login_response},
        {31, &vellumcrest_client::handle_authenticate_response},
        {32, &vellumcrest_client::handle_remote_disconnect_notification},
        {34, &vellumcrest_client::handle_sync_users_response},
        {35, &vellumcrest_client::handle_user_activity_notification},
        {37, &vellumcrest_client::handle_modify_user_response},
        {38, &vellumcrest_client::handle_modify_user_notification},
        {40, &vellumcrest_client::handle_modify_user_private_data_response},
        {42, &vellumcrest_client::handle_set_user_key_signatures_response},
        {44, &vellumcrest_client::handle_manage_users_response},
        {45, &vellumcrest_client::handle_manage_users_notification},
        {47, &vellumcrest_client::handle_set_share_groups_response},
        {48, &vellumcrest_client::handle_set_share_groups_notification},
        {50, &vellumcrest_client::handle_sync_objects_response},
        {52, &vellumcrest_client::handle_get_changed_objects_response},
        {54, &vellumcrest_client::handle_sync_object_private_data_response},
        {56, &vellumcrest_client::handle_set_object_private_data_response},
        {58, &vellumcrest_client::handle_create_objects_response},
        {59, &vellumcrest_client::handle_create_objects_notification},
        {61, &vellumcrest_client::handle_modify_objects_response},
        {62, &vellumcrest_client::handle_modify_objects_notification},
        {64, &vellumcrest_client::handle_delete_objects_response},
        {65, &vellumcrest_client::handle_delete_objects_notification},
        {67, &vellumcrest_client::handle_upload_object_version_chunk_response},
        {69, &vellumcrest_client::handle_download_object_version_chunks_response},
        {73, &vellumcrest_client::handle_open_chat_response},
        {74, &vellumcrest_client::handle_open_chat_notification},
        {76, &vellumcrest_client::handle_chat_message_response},
        {77, &vellumcrest_client::handle_chat_message_notification},
        {79, &vellumcrest_client::handle_leave_chat_response},
        {80, &vellumcrest_client::handle_leave_chat_notification},
        {82, &vellumcrest_client::handle_change_user_status_response},
        {85, &vellumcrest_client::handle_set_office_data_response},
        {86, &vellumcrest_client::handle_set_office_data_notification},
        {88, &vellumcrest_client::handle_init_response},
        {92, &vellumcrest_client::handle_get_user_key_recovery_material_response},
        {94, &vellumcrest_client::handle_disclose_user_key_recovery_material_response},
        {96, &vellumcrest_client::handle_recover_user_key_response},
    };
    for (const dispatch_entry& entry : kTable)
        if (entry.tag == tag)
            return &entry;
    return nullptr;
}

void vellumcrest_client::on_client_connect()
{
    CriticalSectionLock guard(&client_lock());
    // The state must already be online when the transport reports the connection; it is not
    // switched here.
    if (get_state() != kOnline)
        VC_FATAL("vellumcrest_client::on_client_connect");
    notify(0x00);
}

void vellumcrest_client::on_client_connect_failed()
{
    // The background thread may be waiting for the lock.
    stop_background_requests();
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOnline)
        VC_FATAL("vellumcrest_client::on_client_connect_failed");
    notify(0x01);
}

void vellumcrest_client::on_client_total_bytes_sent(std::uint64_t total, std::int32_t progress)
{
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOnline)
        VC_FATAL("vellumcrest_client::on_client_total_bytes_sent");
    notify_total(*this, 0x2e, total, progress);
}

void vellumcrest_client::on_client_total_bytes_received(std::uint64_t total, std::int32_t progress)
{
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOnline)
        VC_FATAL("vellumcrest_client::on_client_total_bytes_received");
    notify_total(*this, 0x2f, total, progress);
}

void vellumcrest_client::on_client_idle()
{
    CriticalSectionLock guard(&client_lock());
    // Runs with the client lock held, so upload work started by the idle pump cannot interleave
    // with a message handler.
    do_uploads_background_work();
}

bool vellumcrest_client::matches_outstanding_request(const msg& response)
{
    const msg* request = get_outstanding_request();
    // A response's tag is its request's tag plus one, and the ids must agree too: tag 61 with id 9
    // answers only an outstanding request with tag 60 and id 9. With no request outstanding
    // nothing matches.
    return request != nullptr && request->get_class_tag() + 1 == response.get_class_tag() &&
           request->request_id == response.request_id;
}

// Upload and download chunks keep their own request slots.
bool vellumcrest_client::matches_transfer_request(std::uint32_t tag, std::int32_t request_id) const
{
    // Downloads are matched by id against the request in flight. Any tag other than the two chunk
    // responses gives false.
    if (tag == kDownloadChunksResponseTag)
        return matches_download_request(request_id);
    return tag == kUploadChunkResponseTag && is_upload_chunk_answer(request_id);
}

void vellumcrest_client::on_client_message(const std::uint8_t* bytes, std::uint32_t length)
{
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOnline)
        VC_FATAL("vellumcrest_client::on_client_message");
    // disconnect_session sets the flag before it closes the connection, so messages still arriving
    // are dropped instead of handled.
    if (disconnect_requested_)
        return;

    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!msg::recv(length, bytes, object) || object == nullptr) {
        end_session("invalid message format");
        return;
    }
    const std::uint32_t tag = object->get_class_tag();
    // This points into object, which keeps ownership and destroys the message when this method
    // returns. A handler must copy or move out what it wants to keep.
    auto* message = dynamic_cast<msg*>(object.get());
    const dispatch_entry* entry = find_dispatch_entry(tag);
    // Bytes can decode into a serialized object that is not a message at all, hence the cast
    // result is tested as well as the table entry.
    if (message == nullptr || entry == nullptr) {
        end_session("invalid message format");
        return;
    }

    // Responses are tied to a request before their handler runs, because handlers act on that
    // request. Notifications come unasked and have nothing to match.
    switch (classify_server_message(tag)) {
    case server_message_use::notification:
        break;
    case server_message_use::outstanding_response:
        if (!matches_outstanding_request(*message)) {
            end_session("invalid response from server");
            return;
        }
        break;
    case server_message_use::transfer_response:
        // Chunk answers are checked apart from the ordinary slot, so a transfer can be under way
        // while another request is outstanding.
        if (!matches_transfer_request(tag, message->request_id)) {
            end_session("invalid response from server");
            return;
        }
        break;
    case server_message_use::invalid:
        end_session("invalid message format");
        return;
    }

    if (entry->handler == nullptr) {
        LogMessage("vellumcrest_client::on_client_message: message " + std::to_string(tag) +
                   " not handled yet, ignored");
        return;
    }
    // Set before the call so that the handler finds the size of the message it is working on, not
    // of the one before.
    received_message_bytes_ = length;
    (this->*entry->handler)(*message);
    // A damaged data file found while handling it: nothing more is stored,
    // so the session ends as on other damaged data.
    if (database_ != nullptr && database_->is_unusable() && !disconnect_requested_)
        end_session("invalid database");
}

void vellumcrest_client::disconnect_session()
{
    // Set before disconnect() so that on_client_message already ignores whatever arrives while the
    // connection goes down.
    disconnect_requested_ = true;
    disconnect();
}

void vellumcrest_client::send_message(msg& message)
{
    // Adapts the connection to the sink that msg::send writes to: the message is serialized there
    // and its bytes come back through send_message below. The sink holds only a reference and
    // lives for this one call.
    struct transport_sink : msg_sink
    {
        explicit transport_sink(client& connection) : connection(connection) {}
        void send_message(const std::uint8_t* bytes, std::uint32_t length) override
        {
            connection.send(bytes, length);
        }
        client& connection;
    };
    transport_sink sink(*this);
    msg::send(message, sink);
}

void vellumcrest_client::send_request(std::unique_ptr<msg> request)
{
    // Sent first, because the move below gives the message away. This method takes no lock itself,
    // so the caller must hold the client lock across both steps; otherwise a quick answer could
    // find the slot still empty and end the session as an invalid response.
    send_message(*request);
    set_outstanding_request(std::move(request));
}
