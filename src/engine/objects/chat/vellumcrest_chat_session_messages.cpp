// The trust a received chat deserves, and the chat's messages under the chat
// key of the current crypto session.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_trust_source.h"
#include "engine/objects/users/vellumcrest_user_info.h"

// Rates all participants, the opener included, as one share list against a local trust snapshot. A
// malformed session is reported as untrusted and not as an error, so callers always get a level.
std::int32_t vellumcrest_chat_session::get_trust_level(vellumcrest_trust_source& trust) const
{
    // Must precede the loop, which reads key_indexes_ at positions taken from names_ and so relies
    // on both having matching lengths.
    if (!check_well_formed()) {
        LogMessage("vellumcrest_chat_session::get_trust_level: malformed chat session is untrusted");
        return kTrustUntrusted;
    }
    vellumcrest_user_info snapshot;
    trust.get_trust_snapshot(snapshot);
    vellumcrest_object_share_list participants;
    for (std::size_t index = 0; index < names_.size(); ++index) {
        participants.set_full_share(names_[index]);
        // Pairs each name with the key index recorded in the session. These adjustments have to be
        // finished before the snapshot computes the level of the list.
        snapshot.untrust_unless_current_key(names_[index], key_indexes_[index]);
    }
    return snapshot.get_share_list_trust_level(participants);
}

// A chat key counts only for the manager and crypto session it belongs to. A key from session 4 is
// no longer usable once the manager is in session 5, although is_set still holds.
bool vellumcrest_chat_session::has_chat_key(vellumcrest_crypto_manager& crypto) const
{
    // get_session_id reads the manager's session under its lock; -1 while closed.
    const std::int32_t session = crypto.get_session_id();
    // The test against -1 keeps a closed manager from matching a key whose own session number is
    // also -1.
    return chat_key_.is_set() && chat_key_.get_manager() == &crypto && session != -1 &&
           chat_key_.get_session() == session;
}

vc::Status vellumcrest_chat_session::check_chat_key(vellumcrest_crypto_manager& crypto,
                                                    const char* function) const
{
    if (!has_chat_key(crypto))
        return vc::refuse(function, "no chat key in this crypto session");
    return vc::Status::ok();
}

// A null object is a caller's error and fatal, whereas a missing chat key is an ordinary refusal
// that leaves out untouched.
vc::Status vellumcrest_chat_session::set_object_with_key(vellumcrest_crypto_manager& crypto,
                                                         vellumcrest_serialized_object* object,
                                                         ClearBuffer& out) const
{
    static constexpr const char* kFunction = "vellumcrest_chat_session::set_object_with_key";
    if (object == nullptr)
        VC_FATAL(kFunction);
    if (const vc::Status status = check_chat_key(crypto, kFunction); !status)
        return status;
    ClearBuffer serialized;
    serialize_object_to_array(object, serialized);
    crypto.encrypt_buffer_with_symmetric_key(serialized, chat_key_, out);
    return vc::Status::ok();
}

// Clears out before anything else, so a refusal for a missing key or a failed decryption never
// leaves an earlier object there.
vc::Status vellumcrest_chat_session::get_object_with_key(
    vellumcrest_crypto_manager& crypto, const ClearBuffer& encrypted, vellumcrest_object_builder builder,
    std::uint32_t expected_class_tag, std::unique_ptr<vellumcrest_serialized_object>& out) const
{
    static constexpr const char* kFunction = "vellumcrest_chat_session::get_object_with_key";
    out.reset();
    if (const vc::Status status = check_chat_key(crypto, kFunction); !status)
        return status;
    ClearBuffer serialized;
    if (!crypto.decrypt_buffer_with_symmetric_key(encrypted, chat_key_, serialized))
        return vc::refuse(kFunction, "message does not decrypt");
    // Decrypting does not show what kind of object the bytes hold, so the reader is also given the
    // class tag the caller expects, and a failed read becomes a refusal.
    if (!try_serialize_object_from_array(serialized.GetSize(), serialized.GetData(), builder,
                                         expected_class_tag, out))
        return vc::refuse(kFunction, "message does not read");
    return vc::Status::ok();
}
