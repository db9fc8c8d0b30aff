// Key pairs under a master key, signatures, and the transport's key pair and
// session keys.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_key_calls.h"
#include "engine/crypto/manager/vellumcrest_crypto_settings.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <array>
#include <cstring>
#include <string>

using namespace vc::key_calls;

namespace {

using manager = vellumcrest_crypto_manager;

// Derived from the text, so the length given to Z_Load_Context and Z_Rewrap_Private_Key follows
// any change to it.
constexpr std::uint32_t kIdentityLength = length_of(manager::kIdentityText);

// A protected block that the master key does not open, or that is malformed,
// is refused by the library as a bad argument or a failed authentication.
bool is_refused_block(ZResult result)
{
    return result == Z_ERROR_AUTHENTICATION || result == Z_ERROR_BAD_ARGUMENT;
}

} // namespace

// Turns a protected block into an open library context. An empty block, or a load error that
// is_refused_block accepts, comes back as a status the caller can handle; other load errors are
// fatal. On success the caller must close the context or hand it to a record. On refusal context
// stays Z_INVALID_HANDLE and nothing is left to close.
vc::Status vellumcrest_crypto_manager::open_protected_block(const ClearBuffer& passphrase,
                                                            const ClearBuffer& protected_block,
                                                            const char* function, ZHandle& context)
{
    CriticalSectionLock hold(&lock_);
    context = Z_INVALID_HANDLE;
    if (protected_block.GetSize() == 0)
        return vc::refuse(function, "can't open key: empty");
    const ZHandle opened = open_library_context();
    const ZResult loaded =
        Z_Load_Context(opened, kIdentityText, kIdentityLength, passphrase.GetData(), passphrase.GetSize(),
                       protected_block.GetData(), protected_block.GetSize());
    // The context was opened before the load, so it is closed on any load failure, before the
    // choice between a fatal error and a refusal.
    if (loaded != Z_OK) {
        close_library_context(opened, function);
        if (!is_refused_block(loaded))
            VC_FATAL_CODE(function, loaded);
        return vc::refuse(function, "can't open key: error " + std::to_string(loaded));
    }
    seed(opened);
    context = opened;
    return vc::Status::ok();
}

// The pair takes its curve from the master key. set_asymmetric_key later uses the master's bytes
// and curve index in the same way, so protected_block has to be opened with this master key unless
// rewrap_asymmetric_key has moved it to another.
void vellumcrest_crypto_manager::make_asymmetric_key(const reference<master_key_data>& master,
                                                     ClearBuffer& public_value, ClearBuffer& protected_block,
                                                     reference<asymmetric_key_data>& out)
{
    CriticalSectionLock hold(&lock_);
    const master_key_data* record =
        check_reference(master, "vellumcrest_crypto_manager::make_asymmetric_key");
    // The master key's bytes are the pass phrase of the pair's protected block.
    ClearBuffer passphrase;
    record->key.GetClearBuffer(passphrase);
    make_asymmetric_key(record->curve_index, passphrase, public_value, protected_block, out);
}

// Also makes a symmetric key under the new pair and shares it to the pair's own public value. The
// set_asymmetric_key overload that takes a shared_key recovers that key from shared.
void vellumcrest_crypto_manager::make_asymmetric_key(const reference<master_key_data>& master,
                                                     ClearBuffer& public_value, ClearBuffer& protected_block,
                                                     reference<asymmetric_key_data>& out, shared_key& shared,
                                                     reference<symmetric_key_data>& key)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_asymmetric_key";
    CriticalSectionLock hold(&lock_);
    // This overload takes lock_ again while it is held here, so lock_ must be one that a thread
    // can enter repeatedly.
    make_asymmetric_key(master, public_value, protected_block, out);
    make_symmetric_key(out, key);
    // Our own, just made public value is always a point of the curve.
    if (!share_symmetric_key(key, public_value, shared))
        VC_FATAL(kFunction);
}

// Moves a private key from one master key's pass phrase to another's: the block is opened under
// the old one, exported under the new one, and the temporary context is closed. If the block is
// refused, out is left as it was.
vc::Status vellumcrest_crypto_manager::rewrap_asymmetric_key(const reference<master_key_data>& old_master,
                                                             const reference<master_key_data>& new_master,
                                                             const ClearBuffer& protected_block,
                                                             ClearBuffer& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::rewrap_asymmetric_key";
    CriticalSectionLock hold(&lock_);
    ClearBuffer old_passphrase;
    ClearBuffer new_passphrase;
    check_reference(old_master, kFunction)->key.GetClearBuffer(old_passphrase);
    check_reference(new_master, kFunction)->key.GetClearBuffer(new_passphrase);
    ZHandle context = Z_INVALID_HANDLE;
    if (vc::Status status = open_protected_block(old_passphrase, protected_block, kFunction, context);
        !status)
        return status;
    ClearBuffer rewrapped;
    query_then_fill(
        [&](std::uint8_t* bytes, std::uint32_t* length) {
            return Z_Rewrap_Private_Key(context, kIdentityText, kIdentityLength, old_passphrase.GetData(),
                                        old_passphrase.GetSize(), new_passphrase.GetData(),
                                        new_passphrase.GetSize(), bytes, length);
        },
        rewrapped, kFunction);
    // No record holds this context, so it has to be closed here. The early return above needs no
    // close, because open_protected_block cleans up after a refusal itself.
    close_library_context(context, kFunction);
    out = rewrapped;
    return vc::Status::ok();
}

// Rebuilds a pair from its stored parts. The public value is recorded as given; sign tests it
// against the private key, through confirms_public_value, before relying on it for a memo entry.
vc::Status vellumcrest_crypto_manager::set_asymmetric_key(const reference<master_key_data>& master,
                                                          const ClearBuffer& public_value,
                                                          const ClearBuffer& protected_block,
                                                          reference<asymmetric_key_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::set_asymmetric_key";
    CriticalSectionLock hold(&lock_);
    const master_key_data* record = check_reference(master, kFunction);
    ClearBuffer passphrase;
    record->key.GetClearBuffer(passphrase);
    ZHandle context = Z_INVALID_HANDLE;
    if (vc::Status status = open_protected_block(passphrase, protected_block, kFunction, context); !status)
        return status;
    // The context goes into the new record here, so unlike in rewrap_asymmetric_key it must not be
    // closed.
    out = reference<asymmetric_key_data>(new_asymmetric_key_data(record->curve_index, context, public_value),
                                         this, session_id_);
    return vc::Status::ok();
}

vc::Status vellumcrest_crypto_manager::set_asymmetric_key(const reference<master_key_data>& master,
                                                          const ClearBuffer& public_value,
                                                          const ClearBuffer& protected_block,
                                                          const shared_key& shared,
                                                          reference<symmetric_key_data>& key,
                                                          reference<asymmetric_key_data>& out)
{
    CriticalSectionLock hold(&lock_);
    // Both results are built in locals and handed over together at the end, so a refusal in the
    // second step doesn't leave the caller with a new pair but no matching key.
    reference<asymmetric_key_data> pair;
    reference<symmetric_key_data> received;
    if (vc::Status status = set_asymmetric_key(master, public_value, protected_block, pair); !status)
        return status;
    if (vc::Status status = check_receive_shared_symmetric_key(shared, pair, public_value, received); !status)
        return status;
    out = pair;
    key = received;
    return vc::Status::ok();
}

// Signs a finished digest, not a message. If a memo is current, the signature is also entered
// there, so that a later verify of the same values under that memo can skip the public-key
// operation.
void vellumcrest_crypto_manager::sign(const reference<asymmetric_key_data>& key, const std::uint8_t* digest,
                                      std::uint32_t length, ClearBuffer& signature)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::sign";
    CriticalSectionLock hold(&lock_);
    const asymmetric_key_data* pair = check_reference(key, kFunction);
    // The length must fit the pair's curve exactly: where digest_size is 32, both 31 and 33 are
    // fatal.
    if (digest == nullptr || length != curve_table[pair->curve_index].digest_size)
        VC_FATAL(kFunction);
    query_then_fill(
        [&](std::uint8_t* bytes, std::uint32_t* out_length) {
            return Z_Sign(pair->context, digest, length, bytes, out_length);
        },
        signature, kFunction);
    vellumcrest_signature_memo* const memo = vellumcrest_signature_memo::scope::current();
    // A memo entry makes verify return true without further checks, so none may be made until the
    // pair's public value is known to match its private key. The signature is already complete
    // here, and returning early only forgoes the entry.
    if (memo == nullptr || !confirms_public_value(*pair, signature, digest, length))
        return;
    vellumcrest_signature_memo::entry entry{};
    memo_entry(pair->curve_index, pair->public_value, signature, digest, length, entry);
    memo->insert(entry);
}

// Verifies a signature just made with the private key against the recorded public value; success
// shows that the two belong together. The result is kept in the pair, so after one success further
// signatures cost no extra verification. sign calls this with lock_ held.
bool vellumcrest_crypto_manager::confirms_public_value(const asymmetric_key_data& pair,
                                                       const ClearBuffer& signature,
                                                       const std::uint8_t* digest, std::uint32_t length)
{
    if (pair.public_value_confirmed)
        return true;
    if (pair.public_value.GetSize() == 0 || signature.GetSize() == 0)
        return false;
    reference<asymmetric_key_data> common;
    get_common_asymmetric_key(pair.curve_index, common);
    public_key_verifications_.fetch_add(1);
    const ZResult result =
        Z_Verify(common.get_data()->context, pair.public_value.GetData(), pair.public_value.GetSize(), digest,
                 length, signature.GetData(), signature.GetSize());
    // Any result but Z_OK counts as unconfirmed and is not fatal, unlike in verify. The flag then
    // stays false, so the next sign with a current memo tries again.
    pair.public_value_confirmed = result == Z_OK;
    return pair.public_value_confirmed;
}

// Separates caller mistakes from bad data: a wrong curve index or digest length is fatal, while an
// empty value or a signature that doesn't match gives false. lock_ covers only the checks and the
// fetch of the common context.
bool vellumcrest_crypto_manager::verify(std::int32_t curve_index, const ClearBuffer& public_value,
                                        const ClearBuffer& signature, const std::uint8_t* digest,
                                        std::uint32_t length)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::verify";
    // Declared outside the locked block because Z_Verify uses it after lock_ is released.
    reference<asymmetric_key_data> common;
    {
        CriticalSectionLock hold(&lock_);
        check_session(kFunction);
        check_curve_index(curve_index, kFunction);
        if (digest == nullptr || length != curve_table[curve_index].digest_size)
            VC_FATAL(kFunction);
        // Public values and signatures come from other users; an empty one is
        // simply not a valid signature.
        if (public_value.GetSize() == 0 || signature.GetSize() == 0)
            return false;
        get_common_asymmetric_key(curve_index, common);
    }
    vellumcrest_signature_memo* const memo = vellumcrest_signature_memo::scope::current();
    vellumcrest_signature_memo::entry entry{};
    if (memo != nullptr) {
        memo_entry(curve_index, public_value, signature, digest, length, entry);
        // A hit returns before the counter below, so public_key_verifications_ counts library
        // operations, not calls to verify.
        if (memo->contains(entry))
            return true;
    }
    // The public-key operation runs without the manager's lock, so that
    // checks on several threads run side by side; the handle keeps the
    // context alive.
    public_key_verifications_.fetch_add(1);
    const ZResult result =
        Z_Verify(common.get_data()->context, public_value.GetData(), public_value.GetSize(), digest, length,
                 signature.GetData(), signature.GetSize());
    // This is the one library result that means a plain no. Others go to check, so a failure of
    // the library isn't reported as a bad signature.
    if (result == Z_ERROR_INVALID_SIGNATURE)
        return false;
    check(result, kFunction);
    // Reached only after a successful verification, so the memo holds no negative results, and a
    // bad signature is verified afresh each time.
    if (memo != nullptr)
        memo->insert(entry);
    return true;
}

// Condenses everything that decides a verification into one fixed-size hash. sign and verify both
// build their entries here, so a change to the field order or encoding affects both alike.
void vellumcrest_crypto_manager::memo_entry(std::int32_t curve_index, const ClearBuffer& public_value,
                                            const ClearBuffer& signature, const std::uint8_t* digest,
                                            std::uint32_t length, vellumcrest_signature_memo::entry& out)
{
    // Fixes the byte order whatever the host uses: 300 is 0x0000012C and becomes 2C 01 00 00.
    const auto le32 = [](std::uint32_t value) {
        return std::array<std::uint8_t, 4>{
            static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    };
    reference<hash_context_data> hash;
    const auto with_length = [&](const void* bytes, std::uint32_t size) {
        // The length goes in front of the bytes to keep field borders distinct. Without it, a
        // public value "AB" with signature "C" would hash like "A" with "BC". The temporary array
        // lives until the end of the full expression, so its pointer is valid throughout the call.
        hash_chunk(hash, le32(size).data(), 4);
        if (size != 0)
            hash_chunk(hash, bytes, size);
    };
    // Curve 0's hash is SHA-256, whatever curve the signature is on.
    initialize_hash(0, hash);
    // Hashing the curve index keeps equal bytes on two curves from sharing an entry.
    hash_chunk(hash, le32(static_cast<std::uint32_t>(curve_index)).data(), 4);
    with_length(public_value.GetData(), public_value.GetSize());
    with_length(signature.GetData(), signature.GetSize());
    with_length(digest, length);
    ClearBuffer value;
    finalize_hash(hash, value);
    // The copy below takes out.size() bytes from value, so the digest and the entry must be the
    // same size.
    if (value.GetSize() != out.size())
        VC_FATAL("vellumcrest_crypto_manager::memo_entry");
    std::memcpy(out.data(), value.GetData(), out.size());
}

// Makes a pair that depends on no master key. Making a pair also yields a protected block, which
// needs a pass phrase, so the common one from the settings is used even though the block is
// dropped on return.
void vellumcrest_crypto_manager::make_transport_key(std::int32_t curve_index, ClearBuffer& public_value,
                                                    reference<asymmetric_key_data>& out)
{
    CriticalSectionLock hold(&lock_);
    ClearBuffer passphrase;
    vellumcrest_crypto_settings::GetCommonKeyPassphrase(passphrase);
    ClearBuffer protected_block; // never stored: the pair lives as long as its handle
    make_asymmetric_key(curve_index, passphrase, public_value, protected_block, out);
}

// Makes a fresh symmetric key under the transport pair and shares it to the server's public value.
// That value comes from outside, so a failure to share is returned as a status, whereas
// make_asymmetric_key treats it as fatal for its own value.
vc::Status
vellumcrest_crypto_manager::make_transport_session_key(const reference<asymmetric_key_data>& transport,
                                                       const ClearBuffer& server_public, shared_key& shared,
                                                       reference<symmetric_key_data>& out)
{
    CriticalSectionLock hold(&lock_);
    reference<symmetric_key_data> key;
    make_symmetric_key(transport, key);
    // Kept local until sharing succeeds, so on refusal the caller's shared and out still hold
    // their earlier values.
    shared_key made;
    if (vc::Status status = share_symmetric_key(key, server_public, made); !status)
        return status;
    shared = made;
    out = key;
    return vc::Status::ok();
}
