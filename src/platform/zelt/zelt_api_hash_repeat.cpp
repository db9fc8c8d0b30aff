// Z library: a digest hashed into itself many times (the slow pass-phrase hash).
#include "platform/zelt/zelt_library.h"

using namespace vc::platform::zelt;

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
    // One state reused for every round: the per-round cost is the hash itself.
    MdCtxPtr state = new_digest_state(md);
    if (!state)
        return Z_ERROR_FAILURE;
    // The update has taken in all of the digest before the final call writes
    // over it, so each round works in place.
    bool ok = true;
    for (std::uint32_t round = 0; round < rounds && ok; ++round) {
        unsigned int written = 0;
        ok = EVP_DigestInit_ex2(state.get(), md, nullptr) == 1 &&
             EVP_DigestUpdate(state.get(), digest, digest_length) == 1 &&
             EVP_DigestFinal_ex(state.get(), digest, &written) == 1 && written == digest_length;
    }
    return ok ? Z_OK : Z_ERROR_FAILURE;
}

} // extern "C"
