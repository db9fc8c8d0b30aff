// The key set's operations in the form the user record calls them: with the
// user's master keys record instead of single master keys.
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/crypto/keys/vellumcrest_master_keys.h"

namespace {

// The signing master key of the record, or an empty handle once it is lost.
vellumcrest_key_set::master_key signing_master_of(const vellumcrest_master_keys& keys)
{
    // The lost flag has to be tested first, because get_signing_master_key goes to VC_FATAL for a
    // lost key instead of handing back an empty handle.
    return keys.is_signing_key_lost() ? vellumcrest_key_set::master_key() : keys.get_signing_master_key();
}

} // namespace

// Both getters run before the other overload starts, so the record must be set, with both master
// keys open in the current session. A record whose signing key is lost ends in VC_FATAL here,
// since signing_master_of is not used.
void vellumcrest_key_set::make(const vellumcrest_master_keys& master_keys, vellumcrest_crypto_manager& crypto,
                               const std::string& owner_user_name, const std::string& owner_office_name,
                               std::int32_t owner_key_index, std::int32_t lifetime_months)
{
    make(crypto, master_keys.get_signing_master_key(), master_keys.get_encryption_master_key(),
         owner_user_name, owner_office_name, owner_key_index, lifetime_months);
}

void vellumcrest_key_set::change_master_key(vellumcrest_crypto_manager& crypto,
                                            const vellumcrest_master_keys& old_keys,
                                            const vellumcrest_master_keys& new_keys)
{
    // Only the signing side may be empty. The encryption master keys of both records must be open
    // in the current session, as their getter has no form for a missing key.
    change_master_key(crypto, signing_master_of(old_keys), old_keys.get_encryption_master_key(),
                      signing_master_of(new_keys), new_keys.get_encryption_master_key());
}

const vellumcrest_key_set::asymmetric_key&
vellumcrest_key_set::get_signing_key(vellumcrest_crypto_manager& crypto, const vellumcrest_master_keys& keys)
{
    // The master key is fetched before the key set can look at its own cached handle, so a lost or
    // unopened signing master key is fatal even when the signing key was opened earlier.
    return get_signing_key(crypto, keys.get_signing_master_key());
}

const vellumcrest_key_set::asymmetric_key&
vellumcrest_key_set::get_encryption_key(vellumcrest_crypto_manager& crypto,
                                        const vellumcrest_master_keys& keys)
{
    return get_encryption_key(crypto, keys.get_encryption_master_key());
}

// Takes the encryption master key because the chain runs from it to the encryption key pair, then
// the key-set key, then the wrapped symmetric key. A lost signing key therefore does not matter
// here.
const vellumcrest_key_set::symmetric_key&
vellumcrest_key_set::get_private_data_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                    const vellumcrest_master_keys& keys)
{
    return get_private_data_symmetric_key(crypto, keys.get_encryption_master_key());
}

const vellumcrest_key_set::symmetric_key&
vellumcrest_key_set::get_local_database_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                      const vellumcrest_master_keys& keys)
{
    return get_local_database_symmetric_key(crypto, keys.get_encryption_master_key());
}

const vellumcrest_key_set::symmetric_key&
vellumcrest_key_set::get_cached_verification_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                           const vellumcrest_master_keys& keys)
{
    return get_cached_verification_symmetric_key(crypto, keys.get_encryption_master_key());
}
