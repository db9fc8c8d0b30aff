// The records of vellumcrest_crypto_manager: making and closing each kind,
// and emptying every table.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <tuple>

using manager = vellumcrest_crypto_manager;

namespace {

// Finishes a hash or HMAC state into a scratch buffer that is zeroed at once,
// so that an unfinished state never exposes its digest.
void finish_into_scratch(manager::hash_final_function final_function, ZHandle context, ZHandle state,
                         const char* function)
{
    std::uint32_t length = 0;
    // The first call passes no buffer and only asks for the digest length. Z_ERROR_OUTPUT_SIZE is
    // the one expected answer; even Z_OK is fatal here.
    const ZResult query = final_function(context, state, nullptr, &length);
    if (query != Z_ERROR_OUTPUT_SIZE)
        VC_FATAL_CODE(function, query);
    ClearBuffer scratch;
    scratch.SetSize(length);
    // The second call can overwrite length, so the size asked for is kept to compare with the size
    // written.
    const std::uint32_t expected = length;
    const ZResult result = final_function(context, state, scratch.GetData(), &length);
    if (result != Z_OK)
        VC_FATAL_CODE(function, result);
    if (length != expected)
        VC_FATAL(function);
}

} // namespace

// Hands the record to the table of its type, which owns it from then on. The returned pointer is
// not yet counted by a handle, so the caller wraps it in a reference, with the same session id,
// before using it further.
template <class T> T* manager::append_record(std::unique_ptr<T> record)
{
    return table<T>().add(std::move(record), session_id_);
}

// Common part of the AES, hash and HMAC records. The state has to belong to the parent's library
// context, because closing passes the two together to the library.
template <class T>
T* manager::new_state_record(const reference<asymmetric_key_data>& parent, ZHandle state,
                             const char* function)
{
    CriticalSectionLock hold(&lock_);
    check_reference(parent, function);
    auto record = std::make_unique<T>();
    // This counted handle keeps the parent's context open for as long as the state exists.
    record->parent = parent;
    record->state = state;
    return append_record(std::move(record));
}

// Common closing of the three state records; end_state makes the library call that fits the kind.
template <class T, class EndState>
void manager::close_state_record(T* record, const char* function, EndState end_state)
{
    CriticalSectionLock hold(&lock_);
    check_session(function);
    // A record whose state is already invalid skips end_state, so a state is not ended twice. Its
    // parent is still let go.
    if (record->state != Z_INVALID_HANDLE) {
        end_state(*check_reference(record->parent, function), record->state);
        record->state = Z_INVALID_HANDLE;
    }
    // This comes last because it may drop the final handle of the parent, which closes the context
    // that end_state has just used.
    record->parent.reset();
}

// --- new ------------------------------------------------------------------

manager::passphrase_key_data* manager::new_passphrase_key_data(const ClearBuffer& salt,
                                                               std::uint32_t round_count,
                                                               const ProtectedBuffer& key)
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::new_passphrase_key_data");
    auto record = std::make_unique<passphrase_key_data>();
    record->salt = salt;
    record->round_count = round_count;
    // Copied, so the caller's buffer and the record's are independent and each is released by its
    // own owner.
    key.CopyTo(record->key);
    return append_record(std::move(record));
}

// Holds key bytes and a curve index but no library handle, so it needs no parent and closing it
// makes no library call.
manager::master_key_data* manager::new_master_key_data(std::int32_t curve_index, const ProtectedBuffer& key)
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::new_master_key_data");
    auto record = std::make_unique<master_key_data>();
    record->curve_index = curve_index;
    key.CopyTo(record->key);
    return append_record(std::move(record));
}

// The record takes over context: close_asymmetric_key_data closes it when the last handle goes, so
// the caller must not close it as well.
manager::asymmetric_key_data* manager::new_asymmetric_key_data(std::int32_t curve_index, ZHandle context,
                                                               const ClearBuffer& public_value)
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::new_asymmetric_key_data");
    auto record = std::make_unique<asymmetric_key_data>();
    record->curve_index = curve_index;
    record->context = context;
    record->public_value = public_value;
    return append_record(std::move(record));
}

// The record takes over key, which has to have been made in the parent's context. The reference
// check also covers the session, so there is no separate check_session.
manager::symmetric_key_data* manager::new_symmetric_key_data(const reference<asymmetric_key_data>& parent,
                                                             ZHandle key)
{
    CriticalSectionLock hold(&lock_);
    check_reference(parent, "vellumcrest_crypto_manager::new_symmetric_key_data");
    auto record = std::make_unique<symmetric_key_data>();
    record->parent = parent;
    record->key = key;
    return append_record(std::move(record));
}

manager::aes_context_data* manager::new_aes_context_data(const reference<asymmetric_key_data>& parent,
                                                         ZHandle state)
{
    return new_state_record<aes_context_data>(parent, state,
                                              "vellumcrest_crypto_manager::new_aes_context_data");
}

// The sha1 flag is kept because closing has to choose the final function that matches the way the
// state was begun.
manager::hash_context_data* manager::new_hash_context_data(const reference<asymmetric_key_data>& parent,
                                                           ZHandle state, bool sha1)
{
    CriticalSectionLock hold(&lock_);
    hash_context_data* record = new_state_record<hash_context_data>(
        parent, state, "vellumcrest_crypto_manager::new_hash_context_data");
    // Set while the outer lock is still held, so no other thread working under the lock meets the
    // new record with the default flag.
    record->sha1 = sha1;
    return record;
}

manager::hmac_context_data* manager::new_hmac_context_data(const reference<asymmetric_key_data>& parent,
                                                           ZHandle state)
{
    return new_state_record<hmac_context_data>(parent, state,
                                               "vellumcrest_crypto_manager::new_hmac_context_data");
}

// --- close ----------------------------------------------------------------

void manager::close_passphrase_key_data(passphrase_key_data*)
{
    // Nothing is open in the library for this kind. The buffers are released when the record is
    // deleted.
    check_session("vellumcrest_crypto_manager::close_passphrase_key_data");
}

void manager::close_master_key_data(master_key_data*)
{
    check_session("vellumcrest_crypto_manager::close_master_key_data");
}

// Symmetric keys and states hold counted handles of this record, so in normal release it is
// reached only after they have let go and nothing still lives in the context.
void manager::close_asymmetric_key_data(asymmetric_key_data* record)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::close_asymmetric_key_data";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    // Unlike the state records, a key whose context is already invalid is a fatal error here and
    // not a case to skip.
    if (record->context == Z_INVALID_HANDLE)
        VC_FATAL(kFunction);
    close_library_context(record->context, kFunction);
    record->context = Z_INVALID_HANDLE;
}

// The key is destroyed in the parent's context, then marked invalid, and only then is the parent
// let go. Resetting the parent earlier could close the context while the key still needs it.
void manager::close_symmetric_key_data(symmetric_key_data* record)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::close_symmetric_key_data";
    CriticalSectionLock hold(&lock_);
    const asymmetric_key_data* parent = check_reference(record->parent, kFunction);
    if (record->key == Z_INVALID_HANDLE)
        VC_FATAL(kFunction);
    const ZResult result = Z_Destroy_Symmetric_Key(parent->context, record->key);
    if (result != Z_OK)
        VC_FATAL_CODE(kFunction, result);
    record->key = Z_INVALID_HANDLE;
    record->parent.reset();
}

void manager::close_aes_context_data(aes_context_data* record)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::close_aes_context_data";
    // The lambda captures nothing, since kFunction is static; everything else arrives as arguments
    // from close_state_record.
    close_state_record(record, kFunction, [](const asymmetric_key_data& parent, ZHandle state) {
        // Decryption states end the same way as encryption states.
        const ZResult result = Z_AES_Encrypt_End(parent.context, state);
        if (result != Z_OK)
            VC_FATAL_CODE(kFunction, result);
    });
}

// The library state is ended by finishing the hash, so closing an unfinished one computes a digest
// that nobody reads.
void manager::close_hash_context_data(hash_context_data* record)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::close_hash_context_data";
    close_state_record(record, kFunction, [record](const asymmetric_key_data& parent, ZHandle state) {
        // A SHA-1 state needs Z_SHA1_Final whatever the curve; other states use the hash of the
        // parent's curve entry. The wrong function would be given a state of another kind.
        const hash_final_function final_function =
            record->sha1 ? Z_SHA1_Final : curve_table[parent.curve_index].hash_final;
        finish_into_scratch(final_function, parent.context, state, kFunction);
    });
}

// HMAC states have one final function for every curve, so the record needs no flag like that of
// the hash.
void manager::close_hmac_context_data(hmac_context_data* record)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::close_hmac_context_data";
    close_state_record(record, kFunction, [](const asymmetric_key_data& parent, ZHandle state) {
        finish_into_scratch(Z_HMAC_Final, parent.context, state, kFunction);
    });
}

// Empties the tables while the session is still open. The common-key handles go first, when their
// records still exist and can be uncounted in the normal way.
void manager::remove_all_data()
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::remove_all_data");
    // The common-key handles would name deleted records afterwards.
    reset_common_asymmetric_keys();
    // Asymmetric keys last: the other records hold their parents.
    clear_table<passphrase_key_data>();
    clear_table<master_key_data>();
    // This and the next three kinds hold parent handles. Letting go of them may already delete an
    // asymmetric key, so the last call meets only those that are still left.
    clear_table<symmetric_key_data>();
    clear_table<aes_context_data>();
    clear_table<hash_context_data>();
    clear_table<hmac_context_data>();
    clear_table<asymmetric_key_data>();
}

std::size_t manager::count_records() const
{
    // Adds the sizes of the tables in tables_, so a further table is counted without a change
    // here, whereas remove_all_data needs a line of its own for it.
    return std::apply([](const auto&... records) { return (records.size() + ...); }, tables_);
}
