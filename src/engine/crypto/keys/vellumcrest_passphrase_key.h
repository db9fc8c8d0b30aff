#pragma once
// What a user record keeps of its pass-phrase key: only what derives it again
// from the pass phrase (salt and round count). The key itself lives in the
// crypto manager's session; this object caches a handle to it.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>

class vellumcrest_passphrase_key : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 21;
    using key_reference =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::passphrase_key_data>;

    vellumcrest_passphrase_key() = default;
    // Copies the fields; the cached handle only when it is of the current session.
    vellumcrest_passphrase_key(const vellumcrest_passphrase_key& other);
    vellumcrest_passphrase_key& operator=(const vellumcrest_passphrase_key& other);
    ~vellumcrest_passphrase_key() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // A new key for a new pass phrase (new salt, timed round count); the
    // object becomes valid and caches the key.
    void make_key(vellumcrest_crypto_manager& crypto, const ObfuscatedString& passphrase);
    // The key of this session: the cached one, or derived again from the pass
    // phrase with the stored salt and count (hashing once per session).
    // Refused when the stored salt or count is refused (they come with the
    // user record from the server). Fatal when not valid.
    vc::Status get_key(vellumcrest_crypto_manager& crypto, const ObfuscatedString& passphrase,
                       key_reference& out);
    // The cached key; fatal when not valid or not derived in the current session.
    const key_reference& get_key() const;
    // Lets go of the cached key, so that the next get_key derives it from
    // the pass phrase it is given (and so checks that pass phrase).
    void forget_key() { cached_.reset(); }

    bool is_valid() const { return valid_; }
    std::int32_t get_round_count() const { return round_count_; }
    const ClearBuffer& get_salt() const { return salt_; }

private:
    bool cache_is_current() const;

    bool valid_ = false;
    std::int32_t round_count_ = -1;
    ClearBuffer salt_;
    key_reference cached_;
};
