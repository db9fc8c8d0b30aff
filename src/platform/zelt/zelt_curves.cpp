/*
 * Creates, imports and exports keys on three fixed curves, signs, verifies and agrees on secrets,
 * moving values between OpenSSL objects and fixed-length byte strings. Callers pick a table entry
 * by index, name or public value length, and its sizes then govern the length checks and buffers.
 * Keys come from generation or decoding and are held by an owning PkeyPtr. Signing and verifying
 * convert between OpenSSL's DER signatures and plain r || s. The changing state shared between
 * calls is one mutex-guarded slot per curve, holding the public key last decoded for verification.
 */
#include "platform/zelt/zelt_curves.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/param_build.h>

#include <mutex>

namespace vc::platform::zelt {

namespace {

// The index must equal the position in the array, as curve_by_index and the verification slots
// rely on it. Scalars can be shorter than coordinates: K409 has 52 and 51 bytes, giving public
// values of 1 + 2 * 52 = 105 bytes and signatures of 2 * 51 = 102.
const Curve curves[3] = {
    {0, "K283", "sect283k1", 36, 36, 154, 4},
    {1, "K409", "sect409k1", 52, 51, 202, 8},
    {2, "K571", "sect571k1", 72, 72, 266, 3},
};

struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// Holds private scalars, so the number's memory is wiped before it is released.
struct BnClearFree
{
    void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnClearFree>;

struct EcdsaSigFree
{
    void operator()(ECDSA_SIG* p) const { ECDSA_SIG_free(p); }
};
using EcdsaSigPtr = std::unique_ptr<ECDSA_SIG, EcdsaSigFree>;

struct ParamBldFree
{
    void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
};
struct ParamFree
{
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

// selection says whether a public key or a whole pair is imported; params remains the caller's to
// free.
PkeyPtr key_from_params(int selection, OSSL_PARAM* params)
{
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, selection, params) != 1)
        return nullptr;
    return PkeyPtr(key);
}

} // namespace

const Curve* curve_by_index(std::uint32_t index)
{
    return index < 3 ? &curves[index] : nullptr;
}

const Curve* curve_by_name(std::string_view name)
{
    for (const Curve& curve : curves)
        if (curve.name == name)
            return &curve;
    return nullptr;
}

// Public values are 73, 105 or 145 bytes long, so the length alone settles the curve.
const Curve* curve_by_public_length(std::size_t length)
{
    for (const Curve& curve : curves)
        if (curve.public_length() == length)
            return &curve;
    return nullptr;
}

PkeyPtr share_key(EVP_PKEY* key)
{
    // The reference is taken before the pointer is wrapped, since the PkeyPtr gives one back when
    // it is destroyed.
    if (key == nullptr || EVP_PKEY_up_ref(key) != 1)
        return nullptr;
    return PkeyPtr(key);
}

PkeyPtr generate_key_pair(const Curve& curve)
{
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_group_name(ctx.get(), curve.group) != 1 || EVP_PKEY_generate(ctx.get(), &key) != 1)
        return nullptr;
    return PkeyPtr(key);
}

bool encode_public(const Curve& curve, EVP_PKEY* key, Bytes& public_value)
{
    public_value.assign(curve.public_length(), 0);
    std::size_t length = 0;
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, public_value.data(),
                                        public_value.size(), &length) != 1)
        return false;
    // 0x04 marks an uncompressed point; a compressed one is shorter and fails the length test.
    return length == public_value.size() && public_value[0] == 0x04;
}

bool encode_private_scalar(const Curve& curve, EVP_PKEY* key, SecretBytes& scalar)
{
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &raw) != 1)
        return false;
    BnPtr value(raw);
    scalar = SecretBytes(curve.order_bytes);
    // Pads with leading zeros, so a small scalar on K283 still fills 36 bytes; a number too large
    // for the buffer gives -1 and so false.
    return BN_bn2binpad(value.get(), scalar.data(), static_cast<int>(scalar.size())) ==
           static_cast<int>(scalar.size());
}

PkeyPtr decode_public(const Curve& curve, ByteView public_value)
{
    if (public_value.size() != curve.public_length() || public_value[0] != 0x04)
        return nullptr;
    // These entries point at the caller's bytes without copying them; the length 0 has OpenSSL
    // measure the group name itself.
    OSSL_PARAM params[3] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(curve.group), 0),
        OSSL_PARAM_construct_octet_string(
            OSSL_PKEY_PARAM_PUB_KEY, const_cast<std::uint8_t*>(public_value.data()), public_value.size()),
        OSSL_PARAM_construct_end()};
    PkeyPtr key = key_from_params(EVP_PKEY_PUBLIC_KEY, params);
    if (!key)
        return nullptr;
    // Import already refuses points off the curve; the quick check adds the
    // point at infinity and coordinates out of range.
    PkeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check_quick(check.get()) != 1)
        return nullptr;
    return key;
}

PkeyPtr decode_key_pair(const Curve& curve, ByteView scalar, ByteView public_value)
{
    // Just the lengths are compared here; the caller must pass a scalar and a public value that
    // belong together.
    if (scalar.size() != curve.order_bytes || public_value.size() != curve.public_length())
        return nullptr;
    BnPtr priv(BN_secure_new());
    if (!priv || BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), priv.get()) == nullptr)
        return nullptr;
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> builder(OSSL_PARAM_BLD_new());
    // The builder keeps pointers to the number and the bytes, so priv and public_value must live
    // until OSSL_PARAM_BLD_to_param has copied them.
    if (!builder ||
        OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve.group, 0) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get()) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, public_value.data(),
                                         public_value.size()) != 1)
        return nullptr;
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(builder.get()));
    if (!params)
        return nullptr;
    return key_from_params(EVP_PKEY_KEYPAIR, params.get());
}

bool sign_digest(const Curve& curve, EVP_PKEY* key, ByteView digest, std::uint8_t* signature)
{
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    std::size_t der_length = 0;
    // With a null buffer the call reports the largest possible DER length; the signing call below
    // then lowers der_length to the bytes really written.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
        EVP_PKEY_sign(ctx.get(), nullptr, &der_length, digest.data(), digest.size()) != 1)
        return false;
    Bytes der(der_length);
    if (EVP_PKEY_sign(ctx.get(), der.data(), &der_length, digest.data(), digest.size()) != 1)
        return false;
    const unsigned char* cursor = der.data();
    EcdsaSigPtr sig(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der_length)));
    if (!sig)
        return false;
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(sig.get(), &r, &s);
    const int n = static_cast<int>(curve.order_bytes);
    // Both halves are padded to n bytes, so signature needs room for 2 * n: on K409 r fills bytes
    // 0 to 50 and s bytes 51 to 101.
    return BN_bn2binpad(r, signature, n) == n && BN_bn2binpad(s, signature + n, n) == n;
}

namespace {

// Verifiers check many signatures of one signer in a row; the last decoded
// public value of each curve is kept so that it is not decoded again.
PkeyPtr decode_public_for_verify(const Curve& curve, ByteView public_value)
{
    struct LastKey
    {
        std::mutex mutex;
        Bytes public_value;
        PkeyPtr key;
    };
    static LastKey* const last = new LastKey[3];
    LastKey& slot = last[curve.index];
    {
        // The lock is not held while decoding, so two threads may decode the same value and the
        // later one fills the slot. The caller's own reference keeps its key alive when the slot
        // is replaced.
        std::lock_guard lock(slot.mutex);
        if (slot.key && equal_bytes(slot.public_value, public_value))
            return share_key(slot.key.get());
    }
    PkeyPtr key = decode_public(curve, public_value);
    if (key) {
        std::lock_guard lock(slot.mutex);
        slot.public_value.assign(public_value.begin(), public_value.end());
        slot.key = share_key(key.get());
    }
    return key;
}

} // namespace

bool verify_digest(const Curve& curve, ByteView public_value, ByteView digest, ByteView signature)
{
    if (signature.size() != curve.signature_length() || digest.empty())
        return false;
    PkeyPtr key = decode_public_for_verify(curve, public_value);
    if (!key)
        return false;
    const int n = static_cast<int>(curve.order_bytes);
    BIGNUM* r = BN_bin2bn(signature.data(), n, nullptr);
    BIGNUM* s = BN_bin2bn(signature.data() + n, n, nullptr);
    EcdsaSigPtr sig(ECDSA_SIG_new());
    // ECDSA_SIG_set0 takes over r and s only when it succeeds, so on this path they are freed by
    // hand; BN_free ignores null.
    if (r == nullptr || s == nullptr || !sig || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    const int der_length = i2d_ECDSA_SIG(sig.get(), &der);
    if (der_length <= 0)
        return false;
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    // EVP_PKEY_verify gives 0 for a mismatch and can give a negative value for other errors, so
    // only 1 counts as valid.
    const bool valid = ctx && EVP_PKEY_verify_init(ctx.get()) == 1 &&
                       EVP_PKEY_verify(ctx.get(), der, static_cast<std::size_t>(der_length), digest.data(),
                                       digest.size()) == 1;
    OPENSSL_free(der);
    return valid;
}

bool agree(const Curve& curve, EVP_PKEY* private_key, EVP_PKEY* peer, SecretBytes& shared)
{
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, private_key, nullptr));
    // Cofactor mode multiplies by the cofactor, 4 on these curves, so a side using plain ECDH
    // would get a different secret. The final 0 leaves out OpenSSL's check of the peer key, so
    // peer must be checked beforehand, as decode_public does.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_ecdh_cofactor_mode(ctx.get(), 1) != 1 ||
        EVP_PKEY_derive_set_peer_ex(ctx.get(), peer, 0) != 1)
        return false;
    std::size_t length = 0;
    if (EVP_PKEY_derive(ctx.get(), nullptr, &length) != 1 || length != curve.field_bytes)
        return false;
    shared = SecretBytes(length);
    return EVP_PKEY_derive(ctx.get(), shared.data(), &length) == 1 && length == curve.field_bytes;
}

} // namespace vc::platform::zelt
