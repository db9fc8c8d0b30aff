// The long object requests on the background request thread: private data,
// creations, metadata and share-list changes, each encrypting and signing one
// record per object. The client lock is taken only for the first check, each
// progress report and the final send, so the user interface and the
// transport keep working meanwhile; a stopping session ends the request
// within one object's work, with nothing sent.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/protocol/client/vellumcrest_duplicate_id_set.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"

namespace {

// These names travel into fatal errors, log lines and refusals, so a message can be traced to the
// request that raised it.
constexpr const char* kSetPrivateData = "vellumcrest_client::request_set_object_private_data";
constexpr const char* kCreateObjects = "vellumcrest_client::request_create_objects";
constexpr const char* kModifyMetadata = "vellumcrest_client::request_modify_object_metadata";
constexpr const char* kModifyShareLists = "vellumcrest_client::request_modify_object_share_lists";

// -1 means that no id has been assigned yet, so a fresh one is drawn. Any other value is kept: a
// given 17 stays 17, and the id already held for the request remains the one its notifications
// carry.
std::int32_t take_request_id(vellumcrest_client_core& core, std::int32_t given_request_id)
{
    return given_request_id == -1 ? core.get_next_request_id() : given_request_id;
}

} // namespace

// The record built here carries the address of the caller's parameters; nothing is copied in this
// method. The type and the pointer must be set as a pair, because run_object_background_request
// picks the pointer to dereference by the type alone. The three methods below follow the same
// pattern.
bool vellumcrest_client::enqueue_set_object_private_data(const private_data_parameters& parameters,
                                                         std::int32_t& request_id)
{
    background_request record;
    record.type = background_request::kSetObjectPrivateData;
    record.private_data = &parameters;
    return enqueue_background(record, request_id);
}

bool vellumcrest_client::enqueue_create_objects(const create_parameters& parameters, std::int32_t& request_id)
{
    background_request record;
    record.type = background_request::kCreateObjects;
    record.creations = &parameters;
    return enqueue_background(record, request_id);
}

bool vellumcrest_client::enqueue_modify_object_metadata(const metadata_parameters& parameters,
                                                        std::int32_t& request_id)
{
    background_request record;
    record.type = background_request::kModifyObjectMetadata;
    record.metadata = &parameters;
    return enqueue_background(record, request_id);
}

bool vellumcrest_client::enqueue_modify_object_share_lists(const share_list_parameters& parameters,
                                                           std::int32_t& request_id)
{
    background_request record;
    record.type = background_request::kModifyObjectShareLists;
    record.share_lists = &parameters;
    return enqueue_background(record, request_id);
}

// Turns a queued record back into the call it stands for. A true result does not prove that a
// message went out: it also covers a batch refused for duplicate ids and one deferred behind an
// upload chunk. False covers a session that cannot start or continue the request.
bool vellumcrest_client::run_object_background_request(background_request& record)
{
    // The field is both input and output: the request method receives the old value as the given
    // id and writes the final id back through the reference.
    const std::int32_t given = record.request_id;
    switch (record.type) {
    case background_request::kSetObjectPrivateData:
        return request_set_object_private_data(*record.private_data, record.request_id, given);
    case background_request::kCreateObjects:
        return request_create_objects(*record.creations, record.request_id, given);
    case background_request::kModifyObjectMetadata:
        return request_modify_object_metadata(*record.metadata, record.request_id, given);
    case background_request::kModifyObjectShareLists:
        return request_modify_object_share_lists(*record.share_lists, record.request_id, given);
    // A type without a case here is a programming error. No return follows, so this branch relies
    // on VC_FATAL not coming back.
    default:
        VC_FATAL("vellumcrest_client::run_object_background_request");
    }
}

// The lock is released on return, so the answer can be out of date at once. It spares useless
// encryption work; the binding check is made again in send_background_object_request, under the
// same lock hold as the send.
bool vellumcrest_client::may_start_object_request() const
{
    CriticalSectionLock guard(&client_lock());
    return get_state() == kOnline && !has_outstanding_request() && is_session_ready();
}

// Called after each finished object; a false result tells the caller to drop its half-built
// request and return.
bool vellumcrest_client::report_object_progress(std::size_t index, std::size_t count)
{
    CriticalSectionLock guard(&client_lock());
    // A stopping session ends the request silently: its end is reported.
    if (online_stop_event().load())
        return false;
    // Progress is in thousandths and uses the zero-based index: four objects report 0, 250, 500
    // and 750, so 1000 is not reached here. The count must not be zero, which the callers ensure
    // by rejecting empty parameters first.
    send_notification(0x30, static_cast<std::int32_t>(index * 1000 / count), 0);
    return true;
}

// Takes ownership of the finished request and either sends it, defers it or drops it. The checks
// and the send share one lock hold, so no other request can slip in between them. A true result
// means sent or deferred.
bool vellumcrest_client::send_background_object_request(const char* request_name,
                                                        std::unique_ptr<msg> request, bool order_with_uploads)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_continuing())
        return false;
    if (has_outstanding_request()) {
        // The user interface sent another request meanwhile.
        LogMessage(std::string(request_name) + ": another request is outstanding");
        return false;
    }
    if (order_with_uploads) {
        // The cast to a reference throws if the message is of another class, so order_with_uploads
        // may be true only for msg_cr_modify_objects. The metadata and share-list requests both
        // build that class.
        const auto& batch = dynamic_cast<const msg_cr_modify_objects&>(*request);
        bool uploading = false;
        // One object with a queued upload is enough to order the whole batch, since all its
        // changes travel in a single message.
        for (const auto& change : batch.objects)
            uploading =
                uploading || is_enqueued_for_upload(static_cast<std::int64_t>(change->get_object_id()));
        if (uploading && is_upload_chunk_in_flight()) {
            // Each chunk is itself a change of the object: this one waits
            // for the chunk's answer, which sends it.
            if (has_deferred_request())
                VC_FATAL(request_name);
            // There is room for one deferred request, hence the check above: a second one would
            // displace the first. The method returns true although nothing has been sent yet.
            set_deferred_request(std::move(request));
            return true;
        }
        // Uploads are queued for an object of this batch but no chunk is in flight, so the batch
        // can go now. The flag is raised before the send and within the same lock hold.
        if (uploading)
            uploads_held_ = true;
    }
    send_request(std::move(request));
    return true;
}

// Returns true if the batch was refused and the refusal reported, false if the caller may go on.
// The three vectors run in parallel: position i describes the same object in each. The check
// inside the batch ignores skip_stored_check, which applies to the comparison with stored objects
// alone.
bool vellumcrest_client::refuse_duplicate_unique_ids(
    const char* request_name, std::int32_t request_id,
    const std::vector<const vellumcrest_object_unique_id*>& unique_ids,
    const std::vector<bool>& skip_stored_check, const std::vector<std::int64_t>& own_object_ids)
{
    auto record = std::make_unique<vellumcrest_client_request_data>();
    // A unique id twice in one batch comes from the user (two files of one
    // name into one folder): refused before any stored object is asked.
    vellumcrest_duplicate_id_set seen;
    for (std::size_t i = 0; i < unique_ids.size(); ++i) {
        const vellumcrest_object_unique_id& unique_id = *unique_ids[i];
        // Objects without a unique id do not collide with each other, so a batch may hold several
        // of them.
        if (unique_id.is_null())
            continue;
        const ClearBuffer& value = unique_id.get_value();
        // Only the repeats are recorded, not the first occurrence: the ids A, B, A give position
        // 2. No stored ids are added in this case, so colliding_ids stays empty.
        if (seen.lookup(value.GetData(), value.GetSize()))
            record->colliding_positions.push_back(static_cast<std::int64_t>(i));
        else
            seen.insert(value.GetData(), value.GetSize(), 1);
    }
    if (!record->colliding_positions.empty()) {
        record->text = "duplicate ids";
    } else {
        vellumcrest_database& local = database();
        for (std::size_t i = 0; i < unique_ids.size(); ++i) {
            if (skip_stored_check[i])
                continue;
            std::uint64_t stored_id = 0;
            // An object may keep its own unique id: if object 42 is changed and the id is found
            // stored under 42, that is no collision, but finding it under 57 is. Creations pass 0
            // as their own id, so a match under any other stored id counts.
            if (local.object_unique_id_exists(*unique_ids[i], stored_id) &&
                static_cast<std::int64_t>(stored_id) != own_object_ids[i]) {
                // Both lists grow together here, so entry n of colliding_ids names the stored
                // object that blocks the batch position in entry n of colliding_positions.
                record->colliding_positions.push_back(static_cast<std::int64_t>(i));
                record->colliding_ids.push_back(static_cast<std::int64_t>(stored_id));
            }
        }
        if (record->colliding_positions.empty())
            return false;
        record->text = "duplicate id";
    }
    // The log line reads the record's text and must therefore come before the record is moved into
    // the store.
    LogMessage(std::string(request_name) + ": " + record->text);
    CriticalSectionLock guard(&client_lock());
    // The record is stored before the notification goes out, because the notification carries the
    // data id under which it was stored.
    const std::int32_t data_id = store_request_data(std::move(record));
    send_notification(0x13, request_id, data_id);
    return true;
}

// The shortest of the four requests: it makes no object change through the database and has no
// unique ids to compare. If the first check fails, request_id is left as the caller passed it.
bool vellumcrest_client::request_set_object_private_data(const private_data_parameters& parameters,
                                                         std::int32_t& request_id,
                                                         std::int32_t given_request_id)
{
    if (!may_start_object_request())
        return false;
    // An empty batch is a caller's error. Stopping here also protects the division by the count in
    // the progress report.
    if (parameters.empty())
        VC_FATAL(kSetPrivateData);
    request_id = take_request_id(*this, given_request_id);
    auto request = std::make_unique<msg_cr_set_object_private_data>();
    request->request_id = request_id;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        VC_CHECK(parameters[i].private_data != nullptr, kSetPrivateData);
        request->private_data.push_back(
            make_private_data(parameters[i].object_id, parameters[i].private_data));
        // The request is still a local object, so returning here discards everything built so far.
        if (!report_object_progress(i, parameters.size()))
            return false;
    }
    return send_background_object_request(kSetPrivateData, std::move(request), false);
}

// Duplicates are looked for before the first object is built, so a batch that would be refused
// costs no encryption.
bool vellumcrest_client::request_create_objects(const create_parameters& parameters, std::int32_t& request_id,
                                                std::int32_t given_request_id)
{
    if (!may_start_object_request())
        return false;
    if (parameters.empty())
        VC_FATAL(kCreateObjects);
    request_id = take_request_id(*this, given_request_id);
    std::vector<const vellumcrest_object_unique_id*> unique_ids;
    std::vector<bool> skip;
    for (const auto& parameter : parameters) {
        unique_ids.push_back(&parameter.unique_id);
        skip.push_back(parameter.skip_unique_id_check);
    }
    // The zeros say that the new objects have no stored id of their own yet. True is returned on
    // refusal because the request has been answered by a notification.
    if (refuse_duplicate_unique_ids(kCreateObjects, request_id, unique_ids, skip,
                                    std::vector<std::int64_t>(parameters.size(), 0)))
        return true;

    auto request = std::make_unique<msg_cr_create_objects>();
    request->request_id = request_id;
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const auto& parameter = parameters[i];
        std::unique_ptr<vellumcrest_object> created;
        const vc::Status made = database().create_object_change(
            crypto, parameter.user_directory_timestamp, parameter.share_list, parameter.object_kind,
            parameter.header, parameter.metadata, parameter.unique_id, parameter.first_version_value,
            parameter.first_version_metadata, parameter.lock_after_creation, created);
        // Success without an object is treated as a failure too, since the pointer is moved into
        // the request below. One failed object ends the whole batch; no partial request is sent.
        if (!made || !created)
            return refuse_unbuilt_request(kCreateObjects, request_id,
                                          made ? "no object made" : made.reason());
        // The three lists of the message must stay in step: each pass appends one entry to each,
        // in the order of the parameters. The private data is given object id 0, where the change
        // requests pass the id of an existing object.
        request->objects.push_back(std::move(created));
        request->private_data.push_back(make_private_data(0, parameter.private_data));
        request->skip_unique_id_check.push_back(parameter.skip_unique_id_check);
        if (!report_object_progress(i, parameters.size()))
            return false;
    }
    return send_background_object_request(kCreateObjects, std::move(request), false);
}

// Works like creation, but on existing objects, and its batch has to be ordered with chunk uploads
// of the same objects.
bool vellumcrest_client::request_modify_object_metadata(const metadata_parameters& parameters,
                                                        std::int32_t& request_id,
                                                        std::int32_t given_request_id)
{
    if (!may_start_object_request())
        return false;
    if (parameters.empty())
        VC_FATAL(kModifyMetadata);
    request_id = take_request_id(*this, given_request_id);
    std::vector<const vellumcrest_object_unique_id*> unique_ids;
    std::vector<bool> skip;
    std::vector<std::int64_t> own_ids;
    for (const auto& parameter : parameters) {
        unique_ids.push_back(&parameter.unique_id);
        skip.push_back(parameter.skip_unique_id_check);
        // The object's own id lets a metadata change that leaves the unique id as it was pass the
        // duplicate check.
        own_ids.push_back(parameter.object_id);
    }
    if (refuse_duplicate_unique_ids(kModifyMetadata, request_id, unique_ids, skip, own_ids))
        return true;

    auto request = std::make_unique<msg_cr_modify_objects>();
    request->request_id = request_id;
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const auto& parameter = parameters[i];
        std::unique_ptr<vellumcrest_object> change;
        const vc::Status made = database().modify_metadata_change(
            crypto, static_cast<std::uint64_t>(parameter.object_id), parameter.header, parameter.metadata,
            parameter.unique_id, parameter.keep_locked, change);
        if (!made || !change)
            return refuse_unbuilt_request(kModifyMetadata, request_id,
                                          made ? "no change made" : made.reason());
        request->objects.push_back(std::move(change));
        request->private_data.push_back(make_private_data(parameter.object_id, parameter.private_data));
        request->skip_unique_id_check.push_back(parameter.skip_unique_id_check);
        if (!report_object_progress(i, parameters.size()))
            return false;
    }
    return send_background_object_request(kModifyMetadata, std::move(request), true);
}

// These parameters bring no unique id into the change, so the duplicate check of the two methods
// above is left out.
bool vellumcrest_client::request_modify_object_share_lists(const share_list_parameters& parameters,
                                                           std::int32_t& request_id,
                                                           std::int32_t given_request_id)
{
    if (!may_start_object_request())
        return false;
    if (parameters.empty())
        VC_FATAL(kModifyShareLists);
    request_id = take_request_id(*this, given_request_id);
    auto request = std::make_unique<msg_cr_modify_objects>();
    request->request_id = request_id;
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const auto& parameter = parameters[i];
        std::unique_ptr<vellumcrest_object> change;
        const vc::Status made = database().modify_share_list_change(
            crypto, static_cast<std::uint64_t>(parameter.object_id), parameter.user_directory_timestamp,
            parameter.share_list, parameter.combined_view, parameter.keep_locked, change);
        if (!made || !change)
            return refuse_unbuilt_request(kModifyShareLists, request_id,
                                          made ? "no change made" : made.reason());
        request->objects.push_back(std::move(change));
        request->private_data.push_back(make_private_data(parameter.object_id, parameter.private_data));
        // There is no such option for share lists, but the entry is still needed to keep this list
        // as long as the list of objects.
        request->skip_unique_id_check.push_back(false);
        if (!report_object_progress(i, parameters.size()))
            return false;
    }
    // True asks for ordering with uploads: if a chunk for one of these objects is in flight, the
    // batch waits for its answer.
    return send_background_object_request(kModifyShareLists, std::move(request), true);
}
