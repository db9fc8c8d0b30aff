// The current local user: the owner's record unlocked for the session, its
// private data, and the key signatures it makes on other users' key sets.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"

// The record is unlocked while still a local object. A failed unlock returns before the swap, so
// the previous current user stays in place.
vc::Status vellumcrest_database::set_current_local_user(const std::string& name,
                                                        vellumcrest_crypto_manager& crypto,
                                                        const ObfuscatedString& passphrase)
{
    CriticalSectionLock held(&critical_section_);
    auto user = fetch_known_user(name, "vellumcrest_database::set_current_local_user");
    if (vc::Status status = user->unlock_master_keys(crypto, passphrase); !status)
        return status;
    current_local_user_ = std::move(user);
    forget_signature_checks();
    return vc::Status::ok();
}

std::unique_ptr<vellumcrest_user> vellumcrest_database::clone_current_local_user()
{
    CriticalSectionLock held(&critical_section_);
    // The caller owns the clone and can use it after the lock is released without touching the
    // session's own record.
    return fetch_current_local_user().clone();
}

std::unique_ptr<vellumcrest_serialized_object> vellumcrest_database::get_current_user_private_data(
    vellumcrest_crypto_manager& crypto, vellumcrest_object_builder builder, std::uint32_t expected_class_tag)
{
    CriticalSectionLock held(&critical_section_);
    return fetch_current_local_user().get_private_data(crypto, builder, expected_class_tag);
}

std::unique_ptr<vellumcrest_user>
vellumcrest_database::make_current_user_private_data_change(vellumcrest_serialized_object* data,
                                                            vellumcrest_crypto_manager& crypto)
{
    CriticalSectionLock held(&critical_section_);
    // The new private data goes into a clone, so the session's user is unchanged by building the
    // request. merge_current_user_private_data is what copies received private data into the
    // session's user.
    const auto changed = fetch_current_local_user().clone();
    changed->set_private_data(crypto, data);
    // Only what the request needs: the names and the new private data.
    auto request = std::make_unique<vellumcrest_user>();
    // Both names are needed: merge_current_user_private_data refuses data whose user name or
    // office name differs from the current user's.
    request->set_username(changed->get_username());
    request->set_officename(changed->get_officename());
    request->copy_private_data(*changed);
    return request;
}

std::unique_ptr<vellumcrest_user_key_signature>
vellumcrest_database::sign_user_key_set(vellumcrest_crypto_manager& crypto, vellumcrest_user& signed_user,
                                        std::int32_t kind)
{
    CriticalSectionLock held(&critical_section_);
    // Only the two known kinds get past this point, which lets the signing call below reduce the
    // kind to a yes or no for transitive.
    if (kind != vellumcrest_user::kKeySignature && kind != vellumcrest_user::kTransitiveKeySignature)
        VC_FATAL("vellumcrest_database::sign_user_key_set");
    auto result = std::make_unique<vellumcrest_user_key_signature>();
    // Name and key index say which key set the signature belongs to;
    // merge_local_user_key_signatures looks up the stored key set by the same two values.
    result->username = signed_user.get_username();
    result->key_index = signed_user.get_key_index();
    const auto signature = fetch_current_local_user().sign_user_key_set(
        signed_user, crypto, kind == vellumcrest_user::kTransitiveKeySignature);
    result->signature = *signature;
    return result;
}
