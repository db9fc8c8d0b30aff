/*
 * Runs the key derivation in the context of the curve's common key pair, then wraps the resulting
 * handle in a reference made with the manager and its current session id.
 */
#include "support/derived_key.h"

#include <stdexcept>

namespace vc::test {

vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>
derived_symmetric_key(vellumcrest_crypto_manager& crypto, std::int32_t curve,
                      const std::vector<std::uint8_t>& secret, const std::vector<std::uint8_t>& salt)
{
    using manager = vellumcrest_crypto_manager;
    manager::reference<manager::asymmetric_key_data> parent;
    // curve also serves below as a plain index into curve_table, so it must be a valid one.
    crypto.get_common_asymmetric_key(curve, parent);
    ZHandle handle = Z_INVALID_HANDLE;
    const ZResult result =
        Z_Derive_Key(parent.get_data()->context, secret.data(), static_cast<std::uint32_t>(secret.size()),
                     salt.data(), static_cast<std::uint32_t>(salt.size()),
                     manager::curve_table[curve].symmetric_key_length, Z_HASH_SHA256, &handle);
    // Thrown before the handle is wrapped, so no reference is made from a failed derivation.
    if (result != Z_OK)
        throw std::runtime_error("Z_Derive_Key failed: " + std::to_string(result));
    return manager::reference<manager::symmetric_key_data>(crypto.new_symmetric_key_data(parent, handle),
                                                           &crypto, crypto.get_session_id());
}

} // namespace vc::test
