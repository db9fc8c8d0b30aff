// Hash states of vellumcrest_crypto_manager: SHA-1 and the curves' own hashes,
// each in the context of a common key.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_calls.h"

using manager = vellumcrest_crypto_manager;
using namespace vc::crypto_calls;

// Starts a SHA-1 state and hands it out as a record that hash_chunk and finalize_hash work on.
void manager::initialize_sha1_hash(reference<hash_context_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::initialize_sha1_hash";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    reference<asymmetric_key_data> common;
    // SHA-1 belongs to no curve, but the library call needs a context. The common key of index 2
    // only supplies one; the true flag stored below keeps the later calls from using that curve's
    // own hash.
    get_common_asymmetric_key(2, common);
    ZHandle state = Z_INVALID_HANDLE;
    check_result(Z_SHA1_Init(common.get_data()->context, &state), kFunction);
    out = reference<hash_context_data>(new_hash_context_data(common, state, true), this, session_id_);
}

// The record stores no curve index of its own. Its parent, the common key of this curve, supplies
// both the context and the index with which the later calls find the matching update and final
// functions.
void manager::initialize_hash(std::int32_t curve_index, reference<hash_context_data>& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::initialize_hash";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    check_curve_index(curve_index, kFunction);
    reference<asymmetric_key_data> common;
    get_common_asymmetric_key(curve_index, common);
    ZHandle state = Z_INVALID_HANDLE;
    check_result(curve_table[curve_index].hash_init(common.get_data()->context, &state), kFunction);
    out = reference<hash_context_data>(new_hash_context_data(common, state, false), this, session_id_);
}

// May be called repeatedly on one hash, and the pieces count in the order they arrive.
void manager::hash_chunk(const reference<hash_context_data>& hash, const void* bytes, std::uint32_t length)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::hash_chunk";
    CriticalSectionLock hold(&lock_);
    const hash_context_data* record = check_reference(hash, kFunction);
    // finalize_hash clears the state, so adding bytes to a finished hash stops here instead of
    // passing a dead handle to the library.
    if (record->state == Z_INVALID_HANDLE)
        VC_FATAL(kFunction);
    const asymmetric_key_data* parent = check_reference(record->parent, kFunction);
    // The function has to match the one that created the state, so the sha1 flag is looked at
    // before the parent's curve.
    const hash_update_function update =
        record->sha1 ? Z_SHA1_Update : curve_table[parent->curve_index].hash_update;
    check_result(update(parent->context, record->state, bytes, length), kFunction);
}

// Ends the hash and writes its digest to out. The record stays but cannot be used again: a second
// finalize_hash or a later hash_chunk on it is fatal.
void manager::finalize_hash(const reference<hash_context_data>& hash, ClearBuffer& out)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::finalize_hash";
    CriticalSectionLock hold(&lock_);
    hash_context_data* record = check_reference(hash, kFunction);
    if (record->state == Z_INVALID_HANDLE)
        VC_FATAL(kFunction);
    const asymmetric_key_data* parent = check_reference(record->parent, kFunction);
    const hash_final_function final_function =
        record->sha1 ? Z_SHA1_Final : curve_table[parent->curve_index].hash_final;
    // Runs twice, first with a null digest to learn the size and then to fill it. For SHA-1 the
    // query answers 20, out is sized to 20 bytes, and the second call must report 20 again.
    const auto call = [&](std::uint8_t* digest, std::uint32_t* length) {
        return final_function(parent->context, record->state, digest, length);
    };
    const std::uint32_t size = query_size(call, kFunction);
    out.SetSize(size);
    fill_exactly(call, out.GetData(), size, kFunction);
    // Finished: the release must not finish it again.
    record->state = Z_INVALID_HANDLE;
}
