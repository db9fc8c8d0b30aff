#pragma once
// Data signatures (kind 0) that a user makes over parts of shared objects
// (versions, the object's share list and header) and their checks against
// the user record of the author that the audit trail names. Signing uses the
// signer's newest key set at the current time. A check refuses, with one
// logged line naming the caller's operation, a signature by someone else
// ("invalid username"), a key index that names none of the author's key sets
// or of the verifier's ("invalid key index"), an author without a usable
// security level ("invalid security level") and a signature that does not
// verify ("invalid signature"); it never ends the process.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include <cstdint>
#include <functional>

class vellumcrest_user;

namespace vc::user_data_signature {

// The digest a signature covers, computed for the author's security level.
using digest_function = std::function<void(std::int32_t security_level, ClearBuffer& out)>;

// The signer (the local user, its master keys open) signs the digest with its
// newest key set: its names, that key index, the current time in seconds.
void sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer, const digest_function& digest,
          vellumcrest_digital_signature& signature);

// The signature must name the author and one of its key sets and verify under
// that key set's public signing key. key_index receives the key index the
// signature names, refused or not.
vc::Status verify(vellumcrest_crypto_manager& crypto, const char* function,
                  vellumcrest_digital_signature& signature, const vellumcrest_user& author,
                  const digest_function& digest, std::int32_t& key_index);

// The same, remembered under the verifier's cached-verification key: the key
// of the index the signature's cache names, else the verifier's newest. The
// verifier is the local user, its master keys open. A cache filled here
// travels with the signature when its holder is stored next.
vc::Status verify_with_caching(vellumcrest_crypto_manager& crypto, const char* function,
                               vellumcrest_digital_signature& signature, const vellumcrest_user& author,
                               vellumcrest_user& verifier, const digest_function& digest,
                               std::int32_t& key_index);

} // namespace vc::user_data_signature
