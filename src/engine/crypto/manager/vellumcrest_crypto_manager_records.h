#pragma once
// The seven handle records of vellumcrest_crypto_manager, each with the close
// operation of its kind. Deleting a record zeroes its buffers and lets go of
// its parent key.
// Included by vellumcrest_crypto_manager.h; do not include on its own.
#include "engine/crypto/manager/vellumcrest_crypto_manager_reference.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

struct vellumcrest_crypto_manager::passphrase_key_data : record_data
{
    static constexpr auto close_operation = &vellumcrest_crypto_manager::close_passphrase_key_data;
    ClearBuffer salt;
    std::uint32_t round_count = 0;
    ProtectedBuffer key;
};

struct vellumcrest_crypto_manager::master_key_data : record_data
{
    static constexpr auto close_operation = &vellumcrest_crypto_manager::close_master_key_data;
    std::int32_t curve_index = -1;
    ProtectedBuffer key;
};

struct vellumcrest_crypto_manager::asymmetric_key_data : record_data
{
    static constexpr auto close_operation = &vellumcrest_crypto_manager::close_asymmetric_key_data;
    std::int32_t curve_index = -1;
    ZHandle context = Z_INVALID_HANDLE;
    ClearBuffer public_value;
    // The public value was seen to verify a signature of the private key
    // (a stored public value is given beside the key, not derived from it).
    mutable bool public_value_confirmed = false;
};

// Records that live in the library context of an asymmetric key (their parent).
struct vellumcrest_crypto_manager::symmetric_key_data : record_data
{
    static constexpr auto close_operation = &vellumcrest_crypto_manager::close_symmetric_key_data;
    reference<asymmetric_key_data> parent;
    ZHandle key = Z_INVALID_HANDLE;
};

struct vellumcrest_crypto_manager::aes_context_data : record_data
{
    static constexpr auto close_operation = &vellumcrest_crypto_manager::close_aes_context_data;
    reference<asymmetric_key_data> parent;
    ZHandle state = Z_INVALID_HANDLE;
};

struct vellumcrest_crypto_manager::hash_context_data : record_data
{
    static constexpr auto close_operation = &vellumcrest_crypto_manager::close_hash_context_data;
    reference<asymmetric_key_data> parent;
    ZHandle state = Z_INVALID_HANDLE;
    bool sha1 = false;
};

struct vellumcrest_crypto_manager::hmac_context_data : record_data
{
    static constexpr auto close_operation = &vellumcrest_crypto_manager::close_hmac_context_data;
    reference<asymmetric_key_data> parent;
    ZHandle state = Z_INVALID_HANDLE;
};

template <class T>
T* vellumcrest_crypto_manager::check_reference(const reference<T>& handle, const char* function)
{
    CriticalSectionLock hold(&lock_);
    if (!session_open_ || handle.get_session() != session_id_)
        FatalError(__FILE__, function, __LINE__);
    return handle.get_data();
}

template <class T> void vellumcrest_crypto_manager::add_reference(T* record, std::int32_t session_id)
{
    CriticalSectionLock hold(&lock_);
    if (!session_open_ || session_id != session_id_)
        FatalError(__FILE__, "vellumcrest_crypto_manager::add_reference", __LINE__);
    vc::handle_table<T>::add_reference(record);
}

template <class T> void vellumcrest_crypto_manager::remove_reference(T* record, std::int32_t session_id)
{
    CriticalSectionLock hold(&lock_);
    // A handle of a closed session names a record that close_session already
    // deleted: it only lets go (session ids are never reused, so this case is
    // recognised and the deleted record is never touched).
    if (!session_open_ || session_id != session_id_)
        return;
    table<T>().remove_reference(record, "vellumcrest_crypto_manager::remove_reference",
                                [this](T* doomed) { close_record(doomed); });
}
