#pragma once
// The object key unwrapped last, kept so that the next use of the same
// object's key (a search reads a document's header, then rebuilds its content)
// does not unwrap it and set its subkeys up again. It answers only for the
// same wrapped bytes under the same local key index of the same user in the
// same crypto session, so what it gives is always what unwrapping would give.
// It holds one key at a time, in the crypto manager's wiped memory like every
// key handle; its owner lets it go when its loaded records go.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include <cstdint>
#include <string>

class vellumcrest_object_key_memo
{
public:
    using symmetric_key =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>;

    // The kept key when it was unwrapped from these bytes under this key index
    // of this user in the manager's current session; null otherwise.
    const symmetric_key* find(vellumcrest_crypto_manager& crypto, const std::string& user,
                              std::int32_t key_index, const ClearBuffer& wrapped) const;
    // Keeps the key in place of the one kept before.
    void keep(vellumcrest_crypto_manager& crypto, const std::string& user, std::int32_t key_index,
              const ClearBuffer& wrapped, const symmetric_key& key);
    void clear();

private:
    const vellumcrest_crypto_manager* crypto_ = nullptr;
    std::int32_t session_ = -1;
    std::string user_;
    std::int32_t key_index_ = -1;
    ClearBuffer wrapped_;
    symmetric_key key_;
};
