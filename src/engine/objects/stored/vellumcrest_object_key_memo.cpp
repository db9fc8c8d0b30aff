/*
 * Serves the stored key only when manager, session, user, key index and wrapped bytes all match
 * what keep() recorded, and empties the memo before each new key, so one that keep() turns down
 * leaves no older key behind.
 */
#include "engine/objects/stored/vellumcrest_object_key_memo.h"

#include <cstring>

const vellumcrest_object_key_memo::symmetric_key*
vellumcrest_object_key_memo::find(vellumcrest_crypto_manager& crypto, const std::string& user,
                                  std::int32_t key_index, const ClearBuffer& wrapped) const
{
    // The sizes are compared before the bytes, so memcmp never reads past the shorter buffer.
    // Empty wrapped bytes never match.
    if (!key_.is_set() || wrapped.GetSize() == 0 || crypto_ != &crypto || session_ == -1 ||
        session_ != crypto.get_session_id() || key_index_ != key_index || user_ != user ||
        wrapped_.GetSize() != wrapped.GetSize() ||
        std::memcmp(wrapped_.GetData(), wrapped.GetData(), wrapped.GetSize()) != 0)
        return nullptr;
    // This points into the memo itself, so the next keep() or clear() changes what the caller
    // holds.
    return &key_;
}

void vellumcrest_object_key_memo::keep(vellumcrest_crypto_manager& crypto, const std::string& user,
                                       std::int32_t key_index, const ClearBuffer& wrapped,
                                       const symmetric_key& key)
{
    clear();
    if (!key.is_set() || key.get_manager() != &crypto || key.get_session() != crypto.get_session_id())
        return;
    crypto_ = &crypto;
    session_ = key.get_session();
    user_ = user;
    key_index_ = key_index;
    wrapped_.Set(wrapped.GetSize(), wrapped.GetData());
    key_ = key;
}

void vellumcrest_object_key_memo::clear()
{
    key_.reset();
    crypto_ = nullptr;
    session_ = -1;
    user_.clear();
    key_index_ = -1;
    wrapped_.Empty();
}
