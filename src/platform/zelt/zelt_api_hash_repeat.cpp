// Z library: a digest hashed into itself many times (the slow pass-phrase hash).
//
// The rounds use OpenSSL's low-level SHA-2 calls. Through EVP each round pays
// for a provider dispatch (and, with EVP_sha512(), a fresh look-up of the
// implementation) that costs about as much as the hash of 64 bytes itself; an
// attacker's own SHA-512 does not, so every round we lose is a round the
// attacker gets for free. The low-level calls are deprecated in OpenSSL 3 in
// favour of EVP, hence the warning is silenced around the code that makes
// them (a pragma rather than OPENSSL_SUPPRESS_DEPRECATED, which would have to
// precede every OpenSSL header of the batch this file compiles in).
#include "platform/zelt/zelt_library.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

using namespace vc::platform::zelt;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// `rounds` times D = H(D) for one SHA-2 function with its state type; the
// update takes in all of D before the final call writes over it, so each
// round works in place.
template <class State, int (*Init)(State*), int (*Update)(State*, const void*, std::size_t),
          int (*Final)(unsigned char*, State*)>
bool repeat(std::uint8_t* digest, std::size_t length, std::uint32_t rounds)
{
    State state;
    bool ok = true;
    for (std::uint32_t round = 0; round < rounds && ok; ++round)
        ok = Init(&state) == 1 && Update(&state, digest, length) == 1 && Final(digest, &state) == 1;
    OPENSSL_cleanse(&state, sizeof state);
    return ok;
}

bool repeat_hash(std::uint32_t hash_id, std::uint8_t* digest, std::size_t length, std::uint32_t rounds)
{
    switch (hash_id) {
    case 4:
        return repeat<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>(digest, length, rounds);
    case 8:
        return repeat<SHA512_CTX, SHA384_Init, SHA384_Update, SHA384_Final>(digest, length, rounds);
    case 3:
        return repeat<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>(digest, length, rounds);
    default:
        return false;
    }
}

} // namespace

#pragma GCC diagnostic pop

extern "C" {

ZResult Z_Curve_Hash_Repeat(ZHandle context, std::uint32_t hash_id, std::uint8_t* digest,
                            std::uint32_t digest_length, std::uint32_t rounds)
{
    const EVP_MD* md = digest_for_hash_id(hash_id);
    if (md == nullptr || digest == nullptr ||
        digest_length != static_cast<std::uint32_t>(EVP_MD_get_size(md)))
        return Z_ERROR_BAD_ARGUMENT;
    if (const ZResult result = check_context(context); result != Z_OK)
        return result;
    return repeat_hash(hash_id, digest, digest_length, rounds) ? Z_OK : Z_ERROR_FAILURE;
}

} // extern "C"
