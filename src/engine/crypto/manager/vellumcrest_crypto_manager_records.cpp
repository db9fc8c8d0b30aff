// The seven handle tables of vellumcrest_crypto_manager: making, counting,
// closing and deleting records.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>

using manager = vellumcrest_crypto_manager;

namespace {

// Finishes a hash or HMAC state into a scratch buffer that is zeroed at once,
// so that an unfinished state never exposes its digest.
void finish_into_scratch(manager::hash_final_function final_function, ZHandle context, ZHandle state,
                         const char* function)
{
    std::uint32_t length = 0;
    const ZResult query = final_function(context, state, nullptr, &length);
    if (query != Z_ERROR_OUTPUT_SIZE)
        VC_FATAL_CODE(function, query);
    ClearBuffer scratch;
    scratch.SetSize(length);
    const std::uint32_t expected = length;
    const ZResult result = final_function(context, state, scratch.GetData(), &length);
    if (result != Z_OK)
        VC_FATAL_CODE(function, result);
    if (length != expected)
        VC_FATAL(function);
}

} // namespace

template <> std::vector<std::unique_ptr<manager::passphrase_key_data>>& manager::table()
{
    return passphrase_keys_;
}
template <> std::vector<std::unique_ptr<manager::master_key_data>>& manager::table()
{
    return master_keys_;
}
template <> std::vector<std::unique_ptr<manager::asymmetric_key_data>>& manager::table()
{
    return asymmetric_keys_;
}
template <> std::vector<std::unique_ptr<manager::symmetric_key_data>>& manager::table()
{
    return symmetric_keys_;
}
template <> std::vector<std::unique_ptr<manager::aes_context_data>>& manager::table()
{
    return aes_contexts_;
}
template <> std::vector<std::unique_ptr<manager::hash_context_data>>& manager::table()
{
    return hash_contexts_;
}
template <> std::vector<std::unique_ptr<manager::hmac_context_data>>& manager::table()
{
    return hmac_contexts_;
}

template <class T> T* manager::append_record(std::unique_ptr<T> record)
{
    record->session_id = session_id_;
    record->reference_count = 0;
    T* raw = record.get();
    table<T>().push_back(std::move(record));
    return raw;
}

template <class T> void manager::add_reference_to(T* record, std::int32_t session_id, const char* function)
{
    CriticalSectionLock hold(&lock_);
    if (!session_open_ || session_id != session_id_)
        FatalError(__FILE__, function, __LINE__);
    ++record->reference_count;
}

template <class T>
void manager::remove_reference_from(T* record, std::int32_t session_id, const char* function)
{
    CriticalSectionLock hold(&lock_);
    // A handle of a closed session names a record that close_session already
    // deleted: it only lets go (session ids are never reused, so this case is
    // recognised and the deleted record is never touched).
    if (!session_open_ || session_id != session_id_)
        return;
    if (record->reference_count < 1)
        FatalError(__FILE__, function, __LINE__);
    if (--record->reference_count > 0)
        return;
    auto& records = table<T>();
    const auto found =
        std::find_if(records.rbegin(), records.rend(),
                     [record](const std::unique_ptr<T>& held) { return held.get() == record; });
    if (found == records.rend())
        FatalError(__FILE__, function, __LINE__);
    close_record(record);
    // Take the record out before deleting it: deleting lets go of its parent,
    // which may delete records of another table.
    std::unique_ptr<T> owned = std::move(*found);
    records.erase(std::next(found).base());
    owned.reset();
}

template <class T> void manager::clear_table()
{
    auto& records = table<T>();
    for (std::size_t i = 0; i < records.size(); ++i)
        close_record(records[i].get());
    std::vector<std::unique_ptr<T>> doomed;
    doomed.swap(records);
    doomed.clear();
}

template <class T>
T* manager::new_state_record(const reference<asymmetric_key_data>& parent, ZHandle state,
                             const char* function)
{
    CriticalSectionLock hold(&lock_);
    check_reference(parent, function);
    auto record = std::make_unique<T>();
    record->parent = parent;
    record->state = state;
    return append_record(std::move(record));
}

template <class T, class EndState>
void manager::close_state_record(T* record, const char* function, EndState end_state)
{
    CriticalSectionLock hold(&lock_);
    check_session(function);
    if (record->state != Z_INVALID_HANDLE) {
        end_state(*check_reference(record->parent, function), record->state);
        record->state = Z_INVALID_HANDLE;
    }
    record->parent.reset();
}

template <> void manager::close_record(passphrase_key_data* record)
{
    close_passphrase_key_data(record);
}
template <> void manager::close_record(master_key_data* record)
{
    close_master_key_data(record);
}
template <> void manager::close_record(asymmetric_key_data* record)
{
    close_asymmetric_key_data(record);
}
template <> void manager::close_record(symmetric_key_data* record)
{
    close_symmetric_key_data(record);
}
template <> void manager::close_record(aes_context_data* record)
{
    close_aes_context_data(record);
}
template <> void manager::close_record(hash_context_data* record)
{
    close_hash_context_data(record);
}
template <> void manager::close_record(hmac_context_data* record)
{
    close_hmac_context_data(record);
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
    key.CopyTo(record->key);
    return append_record(std::move(record));
}

manager::master_key_data* manager::new_master_key_data(std::int32_t curve_index, const ProtectedBuffer& key)
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::new_master_key_data");
    auto record = std::make_unique<master_key_data>();
    record->curve_index = curve_index;
    key.CopyTo(record->key);
    return append_record(std::move(record));
}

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

manager::hash_context_data* manager::new_hash_context_data(const reference<asymmetric_key_data>& parent,
                                                           ZHandle state, bool sha1)
{
    CriticalSectionLock hold(&lock_);
    hash_context_data* record = new_state_record<hash_context_data>(
        parent, state, "vellumcrest_crypto_manager::new_hash_context_data");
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
    check_session("vellumcrest_crypto_manager::close_passphrase_key_data");
}

void manager::close_master_key_data(master_key_data*)
{
    check_session("vellumcrest_crypto_manager::close_master_key_data");
}

void manager::close_asymmetric_key_data(asymmetric_key_data* record)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::close_asymmetric_key_data";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    if (record->context == Z_INVALID_HANDLE)
        VC_FATAL(kFunction);
    close_library_context(record->context, kFunction);
    record->context = Z_INVALID_HANDLE;
}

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
    close_state_record(record, kFunction, [](const asymmetric_key_data& parent, ZHandle state) {
        // Decryption states end the same way as encryption states.
        const ZResult result = Z_AES_Encrypt_End(parent.context, state);
        if (result != Z_OK)
            VC_FATAL_CODE(kFunction, result);
    });
}

void manager::close_hash_context_data(hash_context_data* record)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::close_hash_context_data";
    close_state_record(record, kFunction, [record](const asymmetric_key_data& parent, ZHandle state) {
        const hash_final_function final_function =
            record->sha1 ? Z_SHA1_Final : curve_table[parent.curve_index].hash_final;
        finish_into_scratch(final_function, parent.context, state, kFunction);
    });
}

void manager::close_hmac_context_data(hmac_context_data* record)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::close_hmac_context_data";
    close_state_record(record, kFunction, [](const asymmetric_key_data& parent, ZHandle state) {
        finish_into_scratch(Z_HMAC_Final, parent.context, state, kFunction);
    });
}

// --- counting -------------------------------------------------------------

#define VC_REFERENCE_FAMILY(type)                                                                            \
    void manager::add_reference(type* record, std::int32_t session_id)                                       \
    {                                                                                                        \
        add_reference_to(record, session_id, "vellumcrest_crypto_manager::add_reference");                   \
    }                                                                                                        \
    void manager::remove_reference(type* record, std::int32_t session_id)                                    \
    {                                                                                                        \
        remove_reference_from(record, session_id, "vellumcrest_crypto_manager::remove_reference");           \
    }

VC_REFERENCE_FAMILY(passphrase_key_data)
VC_REFERENCE_FAMILY(master_key_data)
VC_REFERENCE_FAMILY(asymmetric_key_data)
VC_REFERENCE_FAMILY(symmetric_key_data)
VC_REFERENCE_FAMILY(aes_context_data)
VC_REFERENCE_FAMILY(hash_context_data)
VC_REFERENCE_FAMILY(hmac_context_data)
#undef VC_REFERENCE_FAMILY

void manager::remove_all_data()
{
    CriticalSectionLock hold(&lock_);
    check_session("vellumcrest_crypto_manager::remove_all_data");
    // The common-key handles would name deleted records afterwards.
    reset_common_asymmetric_keys();
    // Asymmetric keys last: the other records hold their parents.
    clear_table<passphrase_key_data>();
    clear_table<master_key_data>();
    clear_table<symmetric_key_data>();
    clear_table<aes_context_data>();
    clear_table<hash_context_data>();
    clear_table<hmac_context_data>();
    clear_table<asymmetric_key_data>();
}

std::size_t manager::count_records() const
{
    return passphrase_keys_.size() + master_keys_.size() + asymmetric_keys_.size() + symmetric_keys_.size() +
           aes_contexts_.size() + hash_contexts_.size() + hmac_contexts_.size();
}
