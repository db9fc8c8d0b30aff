/*
 * Supplies the engine with a minimal set of client callbacks and records what comes back through
 * them. The engine asks for class tags, default objects and tuning values, and builds objects from
 * tags; notifications arrive at a RecordingTarget, where a test can wait for them. Session ends
 * and the last user-manager log are kept in process-wide state behind their own mutexes, so a test
 * that counts session ends should reset them first.
 */
#include "support/test_front_end.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/threading/vellumcrest_critical_section.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"

#include <algorithm>
#include <cstdint>

namespace vc::test::front {

void UserOptions::bufferize(vellumcrest_serializer& s)
{
    // The order of this list is the serialized layout: reading and writing both walk it, so moving
    // or inserting a field changes how stored options are read.
    for (std::uint32_t* field :
         {&upload_chunk_kib, &delta_candidate_percent, &delta_window_kib, &delta_windows, &delta_key_size,
          &upload_memory_mib, &download_chunk_kib, &reconstruction_chunk_kib, &reconstruction_memory_mib})
        s.bufferize(*field);
}

namespace {

std::mutex& log_text_mutex()
{
    // A function-local static is built on first use, so the mutex and the text it guards do not
    // depend on the initialization order of other files.
    static std::mutex mutex;
    return mutex;
}
std::string& last_user_manager_log()
{
    static std::string text;
    return text;
}

// Guards g_session_ends only; the work pointer below is read and set without it.
std::mutex g_session_end_mutex;
SessionEnds g_session_ends;
void (*g_session_end_work)(bool) = nullptr;

bool known_kind(std::uint32_t kind)
{
    return kind >= 1 && kind <= 3;
}

// Turns a tag into an empty object. The tags declared by this front end are handled here, and any
// other goes on to the engine's own builder, so engine classes can still be built through the same
// callback.
std::unique_ptr<vellumcrest_serialized_object> build(std::uint32_t tag)
{
    switch (tag) {
    case kHeaderTag:
        return std::make_unique<Header>();
    case kMetadataTag:
        return std::make_unique<Metadata>();
    case kVersionMetadataTag:
        return std::make_unique<VersionMetadata>();
    case kPrivateDataTag:
        return std::make_unique<PrivateData>();
    case kUserOptionsTag:
        return std::make_unique<UserOptions>();
    case kStateTag:
        return std::make_unique<State>();
    case kOfficePolicyTag:
        return std::make_unique<OfficePolicy>();
    case kChatLineTag:
        return std::make_unique<ChatLine>();
    default:
        return vellumcrest_engine_serializer::object_builder(tag);
    }
}

// Kinds 1 to 3 share one class per role, so the kind is only checked and the tag returned
// unchanged. The function name is passed in so that a fatal error names the callback that got the
// bad kind rather than this helper.
std::uint32_t kind_tag(std::uint32_t kind, std::uint32_t tag, const char* function)
{
    if (!known_kind(kind))
        VC_FATAL(function);
    return tag;
}

std::uint32_t header_class(std::uint32_t kind)
{
    return kind_tag(kind, kHeaderTag, "front::header_class");
}
std::uint32_t metadata_class(std::uint32_t kind)
{
    return kind_tag(kind, kMetadataTag, "front::metadata_class");
}
std::uint32_t version_metadata_class(std::uint32_t kind, std::uint32_t)
{
    return kind_tag(kind, kVersionMetadataTag, "front::version_metadata_class");
}
std::uint32_t private_data_class(std::uint32_t kind)
{
    return kind_tag(kind, kPrivateDataTag, "front::private_data_class");
}
std::uint32_t user_options_class()
{
    return kUserOptionsTag;
}
std::uint32_t office_options_class()
{
    return kOfficePolicyTag;
}
std::uint32_t state_class(std::uint32_t kind)
{
    // State accepts kind 5 besides 1 to 3, but not 4, so known_kind does not fit here. All of them
    // share one tag; the kind field inside State tells them apart.
    if (kind != 1 && kind != 2 && kind != 3 && kind != 5)
        VC_FATAL("front::state_class");
    return kStateTag;
}
std::uint32_t chat_message_class()
{
    return kChatLineTag;
}
std::unique_ptr<vellumcrest_serialized_object> default_private_data(std::uint32_t kind)
{
    // Narrower than private_data_class, which also accepts kind 3: a default exists for kinds 1
    // and 2 only.
    if (kind != 1 && kind != 2)
        VC_FATAL("front::default_private_data");
    return std::make_unique<PrivateData>();
}
std::unique_ptr<vellumcrest_serialized_object> default_user_options()
{
    return std::make_unique<UserOptions>();
}
std::unique_ptr<vellumcrest_serialized_object> default_office_options()
{
    return std::make_unique<OfficePolicy>();
}
std::unique_ptr<vellumcrest_serialized_object> default_state(std::uint32_t kind)
{
    // Called for its check alone: an unsupported kind ends in the fatal error there, and the
    // returned tag is not needed.
    state_class(kind);
    auto state = std::make_unique<State>();
    state->kind = kind;
    return state;
}
std::int32_t key_expiry_months(const vellumcrest_serialized_object& policy)
{
    // The pointer form of dynamic_cast gives null for any other class, which turns a wrong policy
    // object into a fatal error instead of a bad read.
    const auto* office = dynamic_cast<const OfficePolicy*>(&policy);
    if (!office)
        VC_FATAL("front::key_expiry_months");
    return office->key_expiry_months;
}
// Keys that live longer, or never expire, are the one weaker setting this
// policy has.
bool policy_lowered(const vellumcrest_serialized_object& stored,
                    const vellumcrest_serialized_object& received)
{
    // Maps a negative month count, meaning no expiry, to the largest value so that one comparison
    // covers every case. Going from 12 to 24 or from 12 to -1 counts as lowered; 24 to 12, -1 to
    // 12 and equal values do not.
    const auto lifetime = [](const vellumcrest_serialized_object& policy) {
        const std::int32_t months = key_expiry_months(policy);
        return months < 0 ? INT64_MAX : static_cast<std::int64_t>(months);
    };
    return lifetime(received) > lifetime(stored);
}
// Documents get an id from their header text later; messages and backup
// jobs have none.
void unique_id(std::uint32_t kind, const vellumcrest_serialized_object&, vellumcrest_object_unique_id& out)
{
    if (!known_kind(kind))
        VC_FATAL("front::unique_id");
    out.reset();
}
void user_manager_log(const std::string& user_name, std::int64_t, const std::string& log_text,
                      std::uint32_t& kind, std::unique_ptr<vellumcrest_serialized_object>& header,
                      std::unique_ptr<vellumcrest_serialized_object>& metadata,
                      vellumcrest_object_unique_id& id, vellumcrest_object_share_list& share_list)
{
    // The log becomes an object of kind 2 with the user name as header and the log text as
    // metadata, shared in full with that user. It gets no unique id, and the time argument is
    // unused.
    kind = 2;
    header = std::make_unique<Header>(user_name);
    metadata = std::make_unique<Metadata>(log_text);
    id.reset();
    share_list.set_full_share(user_name);
    // Only the remembered copy is shared between threads, so the lock starts here and the outputs
    // above are filled without it.
    std::lock_guard<std::mutex> guard(log_text_mutex());
    last_user_manager_log() = log_text;
}
void transfer_tuning(const vellumcrest_serialized_object& options, std::uint32_t& upload_chunk,
                     double& delta_factor, std::uint32_t& window, std::uint32_t& windows,
                     std::uint32_t& key_size, std::uint32_t& upload_memory, std::uint32_t& download_chunk,
                     std::uint32_t& reconstruction_chunk, std::uint32_t& reconstruction_memory)
{
    const auto* user = dynamic_cast<const UserOptions*>(&options);
    if (!user)
        VC_FATAL("front::transfer_tuning");
    // Converts the units of the options page into bytes and a fraction: 256 KiB becomes 262144, 50
    // per cent becomes 0.5 and 4 MiB becomes 4194304. The window count and key size pass through
    // unscaled. The products are 32-bit unsigned, so a MiB field must stay below 4096, where the
    // result would wrap to 0.
    upload_chunk = user->upload_chunk_kib * 1024;
    delta_factor = user->delta_candidate_percent / 100.0;
    window = user->delta_window_kib * 1024;
    windows = user->delta_windows;
    key_size = user->delta_key_size;
    upload_memory = user->upload_memory_mib * 1024 * 1024;
    download_chunk = user->download_chunk_kib * 1024;
    reconstruction_chunk = user->reconstruction_chunk_kib * 1024;
    reconstruction_memory = user->reconstruction_memory_mib * 1024 * 1024;
}
void session_end(bool remote)
{
    // Read before the work runs, so the figure reflects the locks held by the caller on entry and
    // not anything the work does.
    const int held = HeldEngineLockCount();
    // Runs outside the mutex, so the work may itself call session_ends() or reset_session_ends()
    // without deadlock. The count rises only afterwards, so a test that sees the new count knows
    // the work has finished.
    if (g_session_end_work)
        g_session_end_work(remote);
    std::lock_guard lock(g_session_end_mutex);
    ++g_session_ends.count;
    g_session_ends.last_remote = remote;
    g_session_ends.locks_held = held;
}

} // namespace

vellumcrest_client_callbacks callbacks(MessageTarget* target)
{
    vellumcrest_client_callbacks c;
    c.object_builder = &build;
    c.header_class = &header_class;
    c.metadata_class = &metadata_class;
    c.version_metadata_class = &version_metadata_class;
    c.private_data_class = &private_data_class;
    c.user_options_class = &user_options_class;
    c.office_options_class = &office_options_class;
    c.persistent_state_class = &state_class;
    c.chat_message_class = &chat_message_class;
    c.default_private_data = &default_private_data;
    c.default_user_options = &default_user_options;
    c.default_office_options = &default_office_options;
    c.default_persistent_state = &default_state;
    c.key_expiry_months = &key_expiry_months;
    c.policy_lowered = &policy_lowered;
    c.unique_id = &unique_id;
    c.user_manager_log = &user_manager_log;
    c.transfer_tuning = &transfer_tuning;
    c.notification = &PostEngineNotification;
    // The target travels as the user-data word that is handed to PostEngineNotification, so it
    // must outlive every notification the engine can still post.
    c.user_data = engine_notification_user_data(target);
    c.session_end = &session_end;
    return c;
}

SessionEnds session_ends()
{
    std::lock_guard lock(g_session_end_mutex);
    return g_session_ends;
}

void reset_session_ends()
{
    std::lock_guard lock(g_session_end_mutex);
    g_session_ends = SessionEnds{};
}

// Passing null turns the work off again. The setting outlasts the test that made it, and
// reset_session_ends() does not clear it.
void set_session_end_work(void (*work)(bool remote))
{
    g_session_end_work = work;
}

bool RecordingTarget::post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second)
{
    {
        std::lock_guard lock(mutex_);
        // Subtracting the base recovers the engine's code, as the poster adds it; both arguments
        // are narrowed to 32 bits.
        events_.push_back({static_cast<std::int32_t>(message - kEngineNotificationMessage),
                           static_cast<std::int32_t>(first), static_cast<std::int32_t>(second)});
    }
    // Notifies after the lock is released, so a woken waiter does not at once block on the mutex.
    // All waiters are woken because each may look for a different code.
    posted_.notify_all();
    return true;
}

std::vector<Event> RecordingTarget::events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::int32_t> RecordingTarget::codes() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::int32_t> codes;
    for (const Event& e : events_)
        codes.push_back(e.code);
    return codes;
}

void RecordingTarget::clear()
{
    std::lock_guard lock(mutex_);
    events_.clear();
}

bool RecordingTarget::wait_for(std::int32_t code, Event* out, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    auto match = [&] {
        return std::find_if(events_.begin(), events_.end(), [&](const Event& e) { return e.code == code; });
    };
    // The predicate is tested before the first wait, so an event posted earlier satisfies the call
    // at once; call clear() first to wait for a fresh one. On timeout the result is false and out
    // stays untouched.
    if (!posted_.wait_for(lock, timeout, [&] { return match() != events_.end(); }))
        return false;
    if (out)
        *out = *match();
    return true;
}

std::string last_user_manager_log_text()
{
    std::lock_guard<std::mutex> guard(log_text_mutex());
    return last_user_manager_log();
}

} // namespace vc::test::front
