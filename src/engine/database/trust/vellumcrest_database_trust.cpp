// The database's web of trust: the walk over a snapshot, with every
// signature it relies on checked against the signers' keys and the checks
// remembered in the records, and the trust-path map of the stored users.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/trust/vellumcrest_trust_walk.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"

#include <vector>

namespace {

constexpr const char* kCalculateTrust = "vellumcrest_database::calculate_trust";

// Checks with the local user as verifier. A check that stores a new cached
// verification changes the snapshot's copy of the signed user, which is then
// written; the transaction is opened by the first such write only, so a walk
// over signatures checked before writes nothing.
class verifying_trust_checks final : public vc::database::trust_checks
{
public:
    verifying_trust_checks(vellumcrest_database& database, vellumcrest_crypto_manager& crypto,
                           vellumcrest_user& verifier, vellumcrest_database::proven_local_keys& proven)
        : database_(database), crypto_(crypto), verifier_(verifier), proven_(proven)
    {}
    verifying_trust_checks(const verifying_trust_checks&) = delete;
    verifying_trust_checks& operator=(const verifying_trust_checks&) = delete;
    ~verifying_trust_checks() override
    {
        if (in_transaction_)
            database_.commit_transaction();
    }

    // The local user's own key set proves itself (signature and a round trip
    // through its private key). The snapshot's copy of the root, whose public
    // key the walk checks the root's signatures with and whose self-signature
    // starts every path, must hold that same key set, self-signed.
    vc::Status check_root(vellumcrest_user& root) override
    {
        // The local user's record came from the server too: a key set that
        // does not open would end the process in the key accessors.
        if (vc::Status status = prove_local_keys(); !status)
            return status;
        vellumcrest_key_set& own = verifier_.get_key_set(verifier_.get_key_index());
        vellumcrest_key_set& stored = root.get_key_set(root.get_key_index());
        // The server stamps key sets, so the stored copy's timestamps may be
        // newer than the local user's: the keys and the index decide.
        if (stored.key_index != own.key_index || stored.signing_public_key != own.signing_public_key ||
            stored.encryption_public_key != own.encryption_public_key)
            return vc::Status::refused("the stored key set is not the local user's");
        vellumcrest_digital_signature* self_signature =
            vc::database::find_key_set_signature(stored, root.get_username());
        if (self_signature == nullptr)
            return vc::Status::refused("no self-signature");
        return check_link(root, root, *self_signature);
    }

    vc::Status check_link(vellumcrest_user& signer, vellumcrest_user& signed_user,
                          vellumcrest_digital_signature& signature) override
    {
        drop_unusable_cache(signature);
        bool changed = false;
        if (vc::Status status = vellumcrest_user::verify_user_key_set_signature_with_caching(
                crypto_, signer, signed_user, signature, signed_user.get_key_index(), verifier_, changed);
            !status)
            return status;
        if (changed)
            write(signed_user);
        return vc::Status::ok();
    }

private:
    // The local user's key sets: each one tried, the current one opening,
    // self-signed and through its round trip. Taken from the last proof
    // when the local user is byte for byte the one proved in this session.
    vc::Status prove_local_keys()
    {
        ClearBuffer record;
        serialize_object_to_array(&verifier_, record);
        const std::int32_t session_id = crypto_.get_session_id();
        if (session_id != -1 && proven_.session_id == session_id && proven_.record == record) {
            verifier_opens_ = proven_.opens;
            return vc::Status::ok();
        }
        verifier_opens_.clear();
        for (std::int32_t index = 0; index < verifier_.get_key_set_count(); ++index)
            verifier_opens_.push_back(static_cast<bool>(verifier_.check_key_set_opens(crypto_, index)));
        if (verifier_opens_.empty() || !verifier_opens_.back())
            return vc::Status::refused("the local user's keys do not open");
        vellumcrest_key_set& own = verifier_.get_key_set(verifier_.get_key_index());
        if (vellumcrest_digital_signature* own_signature =
                vc::database::find_key_set_signature(own, verifier_.get_username()))
            drop_unusable_cache(*own_signature);
        bool changed = false;
        if (vc::Status status = verifier_.verify_key_set_self_signature_with_caching(crypto_, changed);
            !status)
            return status;
        // As the proof left it (a verification it cached is part of it).
        proven_.session_id = session_id;
        proven_.record = ClearBuffer();
        serialize_object_to_array(&verifier_, proven_.record);
        proven_.opens = verifier_opens_;
        return vc::Status::ok();
    }

    // A cached verification can only be checked under the local user's key
    // set it names; one naming a key set that is not there or does not open
    // is dropped, and the signature is checked in full (and cached anew).
    void drop_unusable_cache(vellumcrest_digital_signature& signature) const
    {
        const std::int32_t index = signature.cached_key_index;
        if (index == vellumcrest_user::kNoKeyIndex)
            return;
        if (verifier_.is_valid_key_index(index) && verifier_opens_[static_cast<std::size_t>(index)])
            return;
        signature.cached_key_index = vellumcrest_user::kNoKeyIndex;
        signature.cached_mac = ClearBuffer();
    }

    void write(vellumcrest_user& user)
    {
        if (!in_transaction_) {
            database_.begin_transaction();
            in_transaction_ = true;
        }
        database_.write_user(user);
    }

    vellumcrest_database& database_;
    vellumcrest_crypto_manager& crypto_;
    vellumcrest_user& verifier_;
    vellumcrest_database::proven_local_keys& proven_;
    bool in_transaction_ = false;
    // Whether each of the local user's key sets opens in this session.
    std::vector<bool> verifier_opens_;
};

} // namespace

vc::Status vellumcrest_database::calculate_trust(vellumcrest_crypto_manager& crypto,
                                                 const std::string& root_name,
                                                 vellumcrest_user_info& snapshot, std::int32_t key_lifetime,
                                                 bool verify)
{
    CriticalSectionLock held(&critical_section_);
    if (!verify)
        return vc::database::walk_web_of_trust(root_name, snapshot, key_lifetime, nullptr);

    // Stored timestamps come from the server, which can also lower one (a key
    // signature carries its own): a snapshot that disagrees with the
    // last-known timestamp is refused, not trusted.
    if (static_cast<std::uint64_t>(snapshot.get_newest_user_timestamp()) !=
        fetch_last_known_user_timestamp()) {
        for (const auto& user : snapshot.get_users())
            user->trust_path.reset();
        return vc::refuse(kCalculateTrust, "the snapshot is not current");
    }
    vellumcrest_user& verifier = fetch_current_local_user();
    if (verifier.get_username() != root_name)
        VC_FATAL(kCalculateTrust);
    verifying_trust_checks checks(*this, crypto, verifier, proven_local_keys_);
    return vc::database::walk_web_of_trust(root_name, snapshot, key_lifetime, &checks);
}

vc::Status vellumcrest_database::update_trust_paths(vellumcrest_crypto_manager& crypto,
                                                    std::int32_t key_lifetime)
{
    CriticalSectionLock held(&critical_section_);
    vellumcrest_user_info snapshot;
    get_local_user_info(snapshot, false);
    const vc::Status status =
        calculate_trust(crypto, fetch_current_local_user().get_username(), snapshot, key_lifetime, true);
    trust_paths_.RemoveAll();
    for (const auto& user : snapshot.get_users())
        trust_paths_.SetAt(user->get_username(), user->trust_path);
    return status;
}
