// New office data from the office: stored only when it is not older than
// the stored copy, and pointed out to the user when it weakens the policy in
// force or comes from an officer this client has not seen sign it before.
// The office can make any user an officer; it cannot make that pass unseen.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

vc::Status vellumcrest_client::store_office_data(vellumcrest_office_data& data)
{
    const vellumcrest_client_callbacks& callbacks = get_callbacks();
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    const std::uint32_t policy_class = callbacks.office_options_class();
    // The policy in force until now; one that no longer reads has nothing to
    // compare with.
    std::int32_t stored_level = vellumcrest_office_data::kNoPolicyNumber;
    std::unique_ptr<vellumcrest_serialized_object> stored;
    vellumcrest_digital_signature stored_signature;
    if (!database().get_local_office_data(crypto, callbacks.object_builder, policy_class, stored_level,
                                          stored, stored_signature))
        stored.reset();
    bool new_signer = false;
    if (vc::Status status = database().set_local_office_data(crypto, callbacks.object_builder, policy_class,
                                                             data, new_signer);
        !status)
        return status;
    bool lowered = false;
    if (stored) {
        lowered = data.get_policy_number() < stored_level;
        // The database has read it already, with the same builder and class.
        std::unique_ptr<vellumcrest_serialized_object> received;
        const ClearBuffer& bytes = data.get_policy();
        if (callbacks.policy_lowered &&
            try_serialize_object_from_array(static_cast<std::uint32_t>(bytes.GetSize()), bytes.GetData(),
                                            callbacks.object_builder, policy_class, received))
            lowered = lowered || callbacks.policy_lowered(*stored, *received);
    }
    const std::string& signer = data.get_signature().signer_user_name;
    if ((!lowered && !new_signer) || signer == session_user_name())
        return vc::Status::ok();
    LogMessage("vellumcrest_client::store_office_data: the office data signed by " + signer +
               (lowered ? " lowers the security policy" : "") + (lowered && new_signer ? " and" : "") +
               (new_signer ? " is the first this client has taken from that officer" : ""));
    vellumcrest_office_policy_notice notice;
    notice.signer_user_name = signer;
    notice.reasons = (lowered ? kOfficePolicyLowered : 0) | (new_signer ? kOfficePolicyNewSigner : 0);
    keep_office_policy_notice(std::move(notice));
    return vc::Status::ok();
}
