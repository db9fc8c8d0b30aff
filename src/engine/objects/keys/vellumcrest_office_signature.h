#pragma once
// The data signatures (kind 0) of the office-wide records a security officer
// signs: the office data and the share groups. Signing uses the signer's
// newest signing key; checking finds the signer named in the signature
// through a user source and refuses, with one logged line naming the
// record's operation, a signer other than the expected one ("invalid user"),
// a signer the source does not hold ("user not found"), a key index that
// names none of the signer's key sets ("invalid key index") and a signature
// that does not verify ("invalid signature").
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/objects/users/vellumcrest_user_source.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace vc::office_signature {

// The digest a signature covers, computed for the signer's security level.
using digest_function = std::function<void(std::int32_t security_level, ClearBuffer& out)>;

// Signs the digest as the signer (the local user, whose master keys are open):
// newest key index, the signer's names, the time (seconds since 1970; the
// signature covers it), kind 0.
void sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer, const digest_function& digest,
          std::int64_t time, vellumcrest_digital_signature& signature);

// Checks the signature; expected_signer empty accepts any signer. function
// names the operation in the logged reason.
vc::Status verify(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                  std::string_view expected_signer, const char* function, const digest_function& digest,
                  vellumcrest_digital_signature& signature);

} // namespace vc::office_signature
