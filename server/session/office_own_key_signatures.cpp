/*
 * Settles which signatures a user's own record may carry before the office takes it, and rewrites
 * the sent record in place to do so. Key sets are matched by index: those the store already has
 * get copies of the stored signatures, later ones are checked for their owner and then signature
 * by signature. The first failure ends the walk, and by then earlier key sets may already be
 * rewritten, so a refused record must not be used further.
 */
#include "server/session/office_own_key_signatures.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "server/session/office_user_rules.h"
#include "server/store/office_store.h"

#include <memory>

namespace vc::office {

namespace {

void keep_stored_signatures(const vellumcrest_key_set& stored, vellumcrest_key_set& sent)
{
    sent.signatures.clear();
    // Copied, not moved: the stored record stays whole and each record owns its signatures. Empty
    // entries are left behind.
    for (const auto& signature : stored.signatures)
        if (signature != nullptr)
            sent.signatures.push_back(std::make_unique<vellumcrest_digital_signature>(*signature));
}

vc::Status check_added_signature(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                                 vellumcrest_user& sent, std::int32_t key_index,
                                 const vellumcrest_digital_signature& made)
{
    const std::string signer_name = fold_name(made.signer_user_name);
    // Every member's program finds the signer by the name as it stands.
    if (made.signer_user_name != signer_name)
        return vc::refuse("office_session::handle_modify_user",
                          "a signature on key set " + std::to_string(key_index) +
                              " under another spelling of its signer's name");
    // Stays null when the user signs his own key set. The sent record then serves as the signer's,
    // since the store does not have the added key set yet.
    std::unique_ptr<vellumcrest_user> other;
    if (signer_name != sent.get_username())
        other = users.fetch_user(signer_name);
    // The name is compared again because a null record alone could also mean that the sender is
    // the signer.
    if (signer_name != sent.get_username() && other == nullptr)
        return vc::refuse("office_session::handle_modify_user", "a signature on key set " +
                                                                    std::to_string(key_index) +
                                                                    " by nobody the office knows");
    // Put into the form check_key_signature takes, with the owner's name and the index from the
    // record, not from the signature.
    vellumcrest_user_key_signature signature;
    signature.username = sent.get_username();
    signature.key_index = key_index;
    signature.signature = made;
    return check_key_signature(crypto, other != nullptr ? *other : sent, sent, signature);
}

// A signature covers the key set's digest: the names and index, not where
// the key set stands in the record. Another user's key set copied into the
// record with its owner's genuine signature would verify, so an added key
// set must first be the sender's own, at its own place.
vc::Status check_added_key_set(const vellumcrest_user& sent, std::int32_t key_index)
{
    const vellumcrest_key_set& key_set = sent.get_key_set(key_index);
    const std::string what = "key set " + std::to_string(key_index);
    if (!key_set.is_set)
        return vc::refuse("office_session::handle_modify_user", what + " is not set");
    // The index is compared as well as the names: the user's own key set 0 sent again at place 2
    // still says 0 and is refused.
    if (key_set.user_name != sent.get_username() || key_set.office_name != sent.get_officename() ||
        key_set.key_index != key_index)
        return vc::refuse("office_session::handle_modify_user", what + " is not " + sent.get_username() +
                                                                    "'s key set " +
                                                                    std::to_string(key_index));
    return vc::Status::ok();
}

} // namespace

vc::Status take_own_key_signatures(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                                   const vellumcrest_user& stored, vellumcrest_user& sent)
{
    for (std::int32_t i = 0; i < sent.get_key_set_count(); ++i) {
        vellumcrest_key_set& key_set = sent.get_key_set(i);
        // With two key sets stored and three sent, 0 and 1 take the stored signatures whatever was
        // sent on them, and 2 goes through the checks below.
        if (i < stored.get_key_set_count()) {
            keep_stored_signatures(stored.get_key_set(i), key_set);
            continue;
        }
        if (vc::Status status = check_added_key_set(sent, i); !status)
            return status;
        for (const auto& signature : key_set.signatures) {
            // Tested before the pointer is followed below.
            if (signature == nullptr)
                return vc::refuse("office_session::handle_modify_user", "an empty key-set signature");
            if (vc::Status status = check_added_signature(crypto, users, sent, i, *signature); !status)
                return status;
        }
    }
    return vc::Status::ok();
}

} // namespace vc::office
