// Audit signatures made and checked with user records: each builds the view of
// the user's keys that the key-level operations take.
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <vector>

namespace {

// The user's key sets by key index, oldest first.
template <class KeySet> std::vector<KeySet*> key_sets_of(const vellumcrest_user& user)
{
    // The pointers are borrowed and the user keeps ownership. Null entries are copied too, because
    // a position in the vector is the key index and skipping one would shift those after it.
    std::vector<KeySet*> key_sets;
    key_sets.reserve(user.get_key_sets().size());
    for (const auto& key_set : user.get_key_sets())
        key_sets.push_back(key_set.get());
    return key_sets;
}

} // namespace

void vellumcrest_object_audit::sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer)
{
    // The view holds references to the names, so they are kept in locals that outlive it.
    const std::string user_name = signer.get_username();
    const std::string office_name = signer.get_officename();
    const vellumcrest_audit_signer view{user_name, office_name, signer.get_security_level(),
                                        signer.get_key_index(), signer.get_signing_key(crypto)};
    // The type of the view selects the key-level overload, so this is not a recursive call.
    sign(crypto, view);
}

vc::Status vellumcrest_object_audit::verify_signature(vellumcrest_crypto_manager& crypto,
                                                      const vellumcrest_user& author, std::int32_t& key_index)
{
    const std::string user_name = author.get_username();
    // The view's span points into this vector, which must therefore stay alive and unchanged until
    // the check returns.
    const std::vector<const vellumcrest_key_set*> key_sets = key_sets_of<const vellumcrest_key_set>(author);
    const vellumcrest_audit_author view{user_name, author.get_security_level(), key_sets};
    return verify_signature(crypto, view, key_index);
}

vc::Status vellumcrest_object_audit::verify_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                                                   const vellumcrest_user& author,
                                                                   const vellumcrest_user& verifier,
                                                                   std::int32_t& key_index, bool& changed)
{
    const std::string user_name = author.get_username();
    // The author's key sets are viewed as const, the verifier's are not, so each needs a vector of
    // its own pointer type even if both users are the same.
    const std::vector<const vellumcrest_key_set*> author_key_sets =
        key_sets_of<const vellumcrest_key_set>(author);
    const vellumcrest_audit_author author_view{user_name, author.get_security_level(), author_key_sets};
    const std::vector<vellumcrest_key_set*> verifier_key_sets = key_sets_of<vellumcrest_key_set>(verifier);
    const vellumcrest_audit_verifier verifier_view{verifier_key_sets,
                                                   verifier.master_keys().get_encryption_master_key()};
    // key_index and changed go straight through, so the key-level check sets them for the caller,
    // on a refusal too.
    return verify_signature_with_caching(crypto, author_view, verifier_view, key_index, changed);
}
