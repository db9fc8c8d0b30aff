/*
 * Keeps the pass-phrase key usable through a session without hashing again on each use. make_key
 * or bufferize fills the salt and round count; get_key derives the key from them and caches a
 * handle, which the const get_key then returns. cache_is_current decides whether that handle may
 * still be copied or returned.
 */
#include "engine/crypto/keys/vellumcrest_passphrase_key.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

vellumcrest_passphrase_key::vellumcrest_passphrase_key(const vellumcrest_passphrase_key& other)
    : vellumcrest_serialized_object(other), valid_(other.valid_), round_count_(other.round_count_),
      salt_(other.salt_)
{
    if (other.cache_is_current())
        cached_ = other.cached_;
}

vellumcrest_passphrase_key& vellumcrest_passphrase_key::operator=(const vellumcrest_passphrase_key& other)
{
    if (this == &other)
        return *this;
    valid_ = other.valid_;
    round_count_ = other.round_count_;
    salt_ = other.salt_;
    cached_.reset();
    if (other.cache_is_current())
        cached_ = other.cached_;
    return *this;
}

vellumcrest_passphrase_key::~vellumcrest_passphrase_key()
{
    // A handle of a closed session no longer counts in anything: reset lets
    // go of the record only while its session is open.
    cached_.reset();
}

void vellumcrest_passphrase_key::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(valid_);
    serializer.bufferize(round_count_);
    serializer.bufferize(salt_);
    // A read replaces the salt and round count, so a handle to the key derived from the earlier
    // ones must go; writing leaves the cache in place.
    if (!serializer.is_writing())
        cached_.reset();
}

bool vellumcrest_passphrase_key::cache_is_current() const
{
    // With no session open the manager answers -1, an id that no session draws, so a handle left
    // from a closed session fails this comparison.
    return cached_.is_set() && cached_.get_manager() != nullptr &&
           cached_.get_session() == cached_.get_manager()->get_session_id();
}

void vellumcrest_passphrase_key::make_key(vellumcrest_crypto_manager& crypto,
                                          const ObfuscatedString& passphrase)
{
    key_reference made;
    crypto.make_passphrase_key(passphrase, salt_, round_count_, made);
    cached_ = made;
    valid_ = true;
}

vc::Status vellumcrest_passphrase_key::get_key(vellumcrest_crypto_manager& crypto,
                                               const ObfuscatedString& passphrase, key_reference& out)
{
    if (!valid_)
        VC_FATAL("vellumcrest_passphrase_key::get_key");
    // A handle of another manager counts as missing, even while its own session is open. The key
    // is derived into a local, so a refusal leaves cached_ as it was.
    if (!cache_is_current() || cached_.get_manager() != &crypto) {
        key_reference derived;
        if (vc::Status status = crypto.set_passphrase_key(passphrase, salt_, round_count_, derived); !status)
            return status;
        cached_.reset();
        cached_ = derived;
    }
    out = cached_;
    return vc::Status::ok();
}

const vellumcrest_passphrase_key::key_reference& vellumcrest_passphrase_key::get_key() const
{
    if (!valid_ || !cache_is_current())
        VC_FATAL("vellumcrest_passphrase_key::get_key");
    return cached_;
}
