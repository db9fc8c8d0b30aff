// Streaming AES and HMAC states of vellumcrest_crypto_manager.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_calls.h"

#include <openssl/crypto.h>

using manager = vellumcrest_crypto_manager;
using namespace vc::crypto_calls;

namespace {

using aes_init_function = ZResult (*)(ZHandle, std::uint32_t, ZHandle, const std::uint8_t*, std::uint32_t,
                                      ZHandle*);
using aes_update_function = ZResult (*)(ZHandle, ZHandle, const std::uint8_t*, std::uint32_t, std::uint8_t*,
                                        std::uint32_t*);

// Serves both directions: initialize_aes_encrypt and initialize_aes_decrypt differ only in the
// init function they pass. The library needs the context of the key's parent pair as well as the
// key's own handle, so both references are checked first. No lock is taken here; the callers hold
// lock_.
void open_aes_state(manager& crypto, const manager::reference<manager::symmetric_key_data>& key,
                    const ClearBuffer& iv, aes_init_function init,
                    manager::reference<manager::aes_context_data>& out, const char* function)
{
    const manager::symmetric_key_data* record = crypto.check_reference(key, function);
    const manager::asymmetric_key_data* parent = crypto.check_reference(record->parent, function);
    // init is told the constant length, not the buffer's size, so a shorter IV would be read past
    // its end.
    if (iv.GetSize() != Z_AES_IV_LENGTH)
        VC_FATAL(function);
    ZHandle state = Z_INVALID_HANDLE;
    check_result(init(parent->context, Z_AES_MODE_CTR, record->key, iv.GetData(), Z_AES_IV_LENGTH, &state),
                 function);
    // The record gets the parent reference along with the state, because run_aes_chunk fetches the
    // context through it for each chunk.
    out = manager::reference<manager::aes_context_data>(crypto.new_aes_context_data(record->parent, state),
                                                        &crypto, crypto.get_session_id());
}

// Handles one chunk in either direction, as chosen by update. Counter mode adds no padding, so
// output needs room for exactly length bytes. Chunks must come in message order, since the state
// carries the key stream position from one to the next.
void run_aes_chunk(manager& crypto, const manager::reference<manager::aes_context_data>& aes,
                   const std::uint8_t* input, std::uint32_t length, std::uint8_t* output,
                   aes_update_function update, const char* function)
{
    const manager::aes_context_data* record = crypto.check_reference(aes, function);
    if (record->state == Z_INVALID_HANDLE)
        VC_FATAL(function);
    const ZHandle context = crypto.check_reference(record->parent, function)->context;
    // Placed after the handle checks, so an empty chunk still fails on a bad reference or a
    // finished state. With length 0 neither input nor output is touched.
    if (length == 0)
        return;
    const std::uint32_t size = query_size(
        [&](std::uint8_t* out, std::uint32_t* out_length) {
            return update(context, record->state, input, length, out, out_length);
        },
        function);
    // Compared before output is written: for a 1000 byte chunk, a reported size of 1008 stops here
    // instead of overrunning the caller's buffer.
    if (size != length)
        VC_FATAL(function);
    fill_exactly(
        [&](std::uint8_t* out, std::uint32_t* out_length) {
            return update(context, record->state, input, length, out, out_length);
        },
        output, length, function);
}

} // namespace

// Starts a new counter-mode stream at iv. Repeating an IV under one key repeats the key stream, so
// each message needs its own.
void manager::initialize_aes_encrypt(const reference<symmetric_key_data>& key, const ClearBuffer& iv,
                                     reference<aes_context_data>& out)
{
    CriticalSectionLock hold(&lock_);
    open_aes_state(*this, key, iv, Z_AES_Encrypt_Init, out,
                   "vellumcrest_crypto_manager::initialize_aes_encrypt");
}

void manager::initialize_aes_decrypt(const reference<symmetric_key_data>& key, const ClearBuffer& iv,
                                     reference<aes_context_data>& out)
{
    CriticalSectionLock hold(&lock_);
    open_aes_state(*this, key, iv, Z_AES_Decrypt_Init, out,
                   "vellumcrest_crypto_manager::initialize_aes_decrypt");
}

void manager::encrypt_aes_chunk(const reference<aes_context_data>& aes, const std::uint8_t* input,
                                std::uint32_t length, std::uint8_t* output)
{
    // Held over the size query and the fill together, so another thread's chunk on the same state
    // can't slip in between them.
    CriticalSectionLock hold(&lock_);
    run_aes_chunk(*this, aes, input, length, output, Z_AES_Encrypt_Update,
                  "vellumcrest_crypto_manager::encrypt_aes_chunk");
}

void manager::decrypt_aes_chunk(const reference<aes_context_data>& aes, const std::uint8_t* input,
                                std::uint32_t length, std::uint8_t* output)
{
    CriticalSectionLock hold(&lock_);
    run_aes_chunk(*this, aes, input, length, output, Z_AES_Decrypt_Update,
                  "vellumcrest_crypto_manager::decrypt_aes_chunk");
}

// Follows the key to its parent pair and on to that pair's curve. initialize_hmac takes its hash
// from the same table row, so both must describe one hash: SHA-256 goes with 32 bytes.
std::uint32_t manager::get_expected_hmac_digest_size(const reference<symmetric_key_data>& key)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::get_expected_hmac_digest_size";
    CriticalSectionLock hold(&lock_);
    const symmetric_key_data* record = check_reference(key, kFunction);
    const asymmetric_key_data* parent = check_reference(record->parent, kFunction);
    check_curve_index(parent->curve_index, kFunction);
    return curve_table[parent->curve_index].digest_size;
}

// The hash is fixed by the curve of the key's parent pair, not chosen by the caller. Data then
// goes through hmac_chunk in order, and finalize_hmac ends the run.
void manager::initialize_hmac(const reference<symmetric_key_data>& key, reference<hmac_context_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::initialize_hmac";
    CriticalSectionLock hold(&lock_);
    const symmetric_key_data* record = check_reference(key, kFunction);
    const asymmetric_key_data* parent = check_reference(record->parent, kFunction);
    check_curve_index(parent->curve_index, kFunction);
    ZHandle state = Z_INVALID_HANDLE;
    check_result(Z_HMAC_Init(parent->context, record->key, curve_table[parent->curve_index].hash_id, &state),
                 kFunction);
    out = reference<hmac_context_data>(new_hmac_context_data(record->parent, state), this, session_id_);
}

void manager::hmac_chunk(const reference<hmac_context_data>& hmac, const void* bytes, std::uint32_t length)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::hmac_chunk";
    CriticalSectionLock hold(&lock_);
    const hmac_context_data* record = check_reference(hmac, kFunction);
    if (record->state == Z_INVALID_HANDLE)
        VC_FATAL(kFunction);
    check_result(
        Z_HMAC_Update(check_reference(record->parent, kFunction)->context, record->state, bytes, length),
        kFunction);
}

// The record stays in place with an invalid state, so a later hmac_chunk or finalize_hmac on the
// same handle is fatal. The next message needs a new initialize_hmac.
void manager::finalize_hmac(const reference<hmac_context_data>& hmac, ClearBuffer& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::finalize_hmac";
    CriticalSectionLock hold(&lock_);
    hmac_context_data* record = check_reference(hmac, kFunction);
    if (record->state == Z_INVALID_HANDLE)
        VC_FATAL(kFunction);
    const ZHandle context = check_reference(record->parent, kFunction)->context;
    // The same callable serves the size query and the fill, so record->state must stay valid until
    // fill_exactly returns.
    const auto call = [&](std::uint8_t* mac, std::uint32_t* length) {
        return Z_HMAC_Final(context, record->state, mac, length);
    };
    const std::uint32_t size = query_size(call, kFunction);
    out.SetSize(size);
    fill_exactly(call, out.GetData(), size, kFunction);
    // Finished: the release must not finish it again.
    record->state = Z_INVALID_HANDLE;
}

// CRYPTO_memcmp takes time that depends on n, not on where the bytes differ, so a mismatch doesn't
// show how long the matching prefix was. Testing n first means null pointers are fine for empty
// input, which counts as equal.
bool manager::digests_equal(const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    return n == 0 || CRYPTO_memcmp(a, b, n) == 0;
}
