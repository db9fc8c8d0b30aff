// The bytes of versions: an uploaded chunk (66 -> 67) and pieces asked for
// download (68 -> 69).
//
// A chunk is checked against the stored object (office_version_rules.h), its
// change merged as the other object changes are, its bytes appended to the
// version's file and flushed, and only then the object stored with the new
// size: a crash in between leaves bytes beyond the recorded size, which the
// next chunk at that size replaces. The store's lock is held from the first
// read to the commit, so no other session changes the object meanwhile. The
// readers of the object learn of the chunk as of any change (62, the change
// without its bytes, stamped with the server's timestamp).
//
// An empty chunk that does not complete the version and counts fewer bytes
// than the office holds cuts the version back to that count: an uploader
// whose answer was lost and who no longer has the bytes the office holds
// restarts from its own; readers drop what they fetched beyond the cut.
//
// A download answers with the bytes of every piece, concatenated in request
// order, or refuses the whole request.
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "server/session/office_object_rules.h"
#include "server/session/office_session.h"
#include "server/session/office_user_rules.h"
#include "server/session/office_version_rules.h"
#include "server/store/office_store.h"
#include "server/store/office_version_chunks.h"

#include <algorithm>

namespace vc::office {

vc::Status office_session::handle_upload_version_chunk(msg_cr_upload_object_version_chunk& request)
{
    static constexpr const char* kFunction = "office_session::handle_upload_version_chunk";
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    if (request.change == nullptr)
        return refuse_request(request, vc::refuse(kFunction, "a chunk without its change"));
    vellumcrest_object& change = *request.change;
    const std::uint64_t id = change.get_object_id();
    const std::size_t size = request.chunk.GetSize();

    msg_sr_upload_object_version_chunk response;
    response.audit_time.value = audit_time_now();
    std::unique_ptr<vellumcrest_object> object;
    std::vector<std::string> members;
    {
        office_store::batch all(store_);
        if (vc::Status status = all.begun(); !status)
            return refuse_request(request, status);
        if (vc::Status status = store_.find_object(id, object); !status)
            return refuse_request(request, status);
        if (object == nullptr)
            return refuse_request(request, vc::refuse(kFunction, "no object " + std::to_string(id)));
        upload_chunk_plan plan;
        if (vc::Status status = check_upload_chunk(*object, change, user_name_, size, plan); !status)
            return refuse_request(request, status);
        members = object_readers(*object);
        change.set_audit_timestamps(response.audit_time.value);
        const store_user_source users(store_);
        bool versions_removed = false;
        if (vc::Status status = object->merge_served_change(*crypto_, users, change, versions_removed);
            !status)
            return refuse_request(
                request, vc::refuse(kFunction, "object " + std::to_string(id) + ": " + status.reason()));
        if (vc::Status status = check_uploaded_version(*crypto_, *object, *own, plan, size); !status)
            return refuse_request(request, status);
        if (vc::Status status = store_.version_chunks().append(id, plan.version_id, plan.stored_bytes,
                                                               request.chunk.GetData(), size);
            !status)
            return refuse_request(request, status);
        object->set_lock_token(0);
        if (vc::Status status = store_.put_object(*object); !status)
            return refuse_request(request, status);
        if (vc::Status status = all.commit(); !status)
            return refuse_request(request, status);
    }
    response.object_timestamp = object->get_timestamp();
    response.request_id = request.request_id;
    response.success = true;
    if (settings_.before_upload_answer)
        settings_.before_upload_answer();
    // The chunk is stored, but its answer never leaves: the uploader learns
    // of it only from its next synchronisation.
    if (settings_.fault == office_fault::lost_upload_answer)
        close("an upload chunk stored and its answer lost");
    else
        send(response);

    change.set_timestamp(object->get_timestamp());
    for (const std::string& reader : object_readers(*object))
        if (std::find(members.begin(), members.end(), reader) == members.end())
            members.push_back(reader);
    for (const std::string& member : members) {
        msg_sn_modify_objects notice;
        notice.user_name = user_name_;
        notice.objects.push_back(copy_for_members(change));
        const std::vector<std::string> only{member};
        fan_out(notice, &only);
    }
    return vc::Status::ok();
}

vc::Status office_session::handle_download_version_chunks(msg_cr_download_object_version_chunks& request)
{
    static constexpr const char* kFunction = "office_session::handle_download_version_chunks";
    std::unique_ptr<vellumcrest_user> own;
    if (vc::Status status = load_own_user(kFunction, own); !status)
        return refuse_request(request, status);
    std::unique_ptr<vellumcrest_object> object;
    if (vc::Status status = store_.find_object(request.object_id, object); !status)
        return refuse_request(request, status);
    if (object == nullptr)
        return refuse_request(request,
                              vc::refuse(kFunction, "no object " + std::to_string(request.object_id)));
    if (vc::Status status =
            check_download_pieces(*object, user_name_, request.version_ids, request.offsets, request.lengths);
        !status)
        return refuse_request(request, status);

    msg_sr_download_object_version_chunks response;
    std::uint32_t total = 0;
    for (std::uint32_t length : request.lengths)
        total += length; // at most kMaxTransferBytes, checked above
    response.pieces.SetSize(total);
    std::uint32_t position = 0;
    for (std::size_t i = 0; i < request.version_ids.size(); ++i) {
        if (vc::Status status =
                store_.version_chunks().read(request.object_id, request.version_ids[i], request.offsets[i],
                                             request.lengths[i], response.pieces.GetData() + position);
            !status)
            return refuse_request(request, status);
        position += request.lengths[i];
    }
    response.request_id = request.request_id;
    response.success = true;
    send(response);
    return vc::Status::ok();
}

} // namespace vc::office
