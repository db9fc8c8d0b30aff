/*
 * Holds one user's signing and encryption key pairs, the symmetric keys wrapped beneath them and
 * the signatures other users made over the public part. Each private or wrapped key exists twice:
 * as a stored field, and as a cached handle that is opened on first use and counts only in the
 * crypto manager's current session. The encryption master key opens the encryption key and the
 * key-set key together, and the key-set key then opens the private-data, local-database and
 * cached-verification keys. Content comes from make, from a copy or from the serializer; most
 * other methods end in a fatal error on an unset object. Whatever replaces the stored keys must
 * also drop the handles opened from them.
 */
#include "engine/crypto/keys/vellumcrest_key_set.h"

#include "engine/crypto/keys/vellumcrest_fingerprint_text.h"
#include "engine/crypto/keys/vellumcrest_key_set_expiry.h"
#include "engine/foundation/containers/vellumcrest_clone_owned.h"
#include "engine/foundation/containers/vellumcrest_sorted_search.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "platform/vc_clock.h"

#include <limits>

namespace {

using manager = vellumcrest_crypto_manager;

template <class T> bool is_usable(const manager::reference<T>& handle)
{
    // The order matters: an empty handle is never asked for its manager. A handle that is set but
    // carries another session id counts as closed, and the getters open it again.
    return handle.is_set() && handle.get_session() == handle.get_manager()->get_session_id();
}

// A handle of a closed session counts in nothing any more: only handles of
// the current session are shared with the copy.
template <class T> void copy_key_set_handle(const manager::reference<T>& from, manager::reference<T>& to)
{
    // Emptied first, so that a closed source handle leaves the target empty and not with the key
    // it held before.
    to.reset();
    if (is_usable(from))
        to = from;
}

void append_le32_to_key_set(ClearBuffer& out, std::uint32_t value)
{
    // Lowest byte first, whatever the machine's own order: 0x01020304 is appended as 04 03 02 01.
    // The digest depends on this being the same everywhere.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    out.Append(bytes, 4);
}

void append_buffer(ClearBuffer& out, const ClearBuffer& bytes)
{
    if (bytes.GetSize() != 0)
        out.Append(bytes.GetData(), bytes.GetSize());
}

void append_text_to_key_set(ClearBuffer& out, const std::string& text)
{
    if (!text.empty())
        out.Append(text.data(), static_cast<std::uint32_t>(text.size()));
}

bool same_shared_key(const manager::shared_key& left, const manager::shared_key& right)
{
    return left == right;
}

} // namespace

vellumcrest_key_set::vellumcrest_key_set(const vellumcrest_key_set& other)
    : vellumcrest_serialized_object(other)
{
    // The new object's handles are still empty, so unlike assignment nothing has to be reset
    // first.
    copy_from(other);
}

vellumcrest_key_set& vellumcrest_key_set::operator=(const vellumcrest_key_set& other)
{
    // Without this test, assigning an object to itself would drop its open handles before copying
    // them.
    if (this == &other)
        return *this;
    vellumcrest_serialized_object::operator=(other);
    reset_cached_keys();
    copy_from(other);
    return *this;
}

vellumcrest_key_set::~vellumcrest_key_set()
{
    reset_cached_keys();
}

// A new field has to be added here and in bufferize, and in equals if it counts for equality;
// nothing copies the members automatically.
void vellumcrest_key_set::copy_from(const vellumcrest_key_set& other)
{
    is_set = other.is_set;
    signing_key_lost = other.signing_key_lost;
    user_name = other.user_name;
    office_name = other.office_name;
    timestamp = other.timestamp;
    key_index = other.key_index;
    expiry_months = other.expiry_months;
    creation_time = other.creation_time;
    signing_public_key = other.signing_public_key;
    signing_private_key = other.signing_private_key;
    encryption_public_key = other.encryption_public_key;
    encryption_private_key = other.encryption_private_key;
    key_set_key = other.key_set_key;
    private_data_key = other.private_data_key;
    local_database_key = other.local_database_key;
    cached_verification_key = other.cached_verification_key;
    // The list owns its signatures, so the copy gets its own objects; replacing one in either key
    // set leaves the other as it was.
    signatures = vc::clone_owned(other.signatures);
    copy_key_set_handle(other.signing_key_, signing_key_);
    copy_key_set_handle(other.encryption_key_, encryption_key_);
    copy_key_set_handle(other.key_set_key_, key_set_key_);
    copy_key_set_handle(other.private_data_key_, private_data_key_);
    copy_key_set_handle(other.local_database_key_, local_database_key_);
    copy_key_set_handle(other.cached_verification_key_, cached_verification_key_);
}

// The stored fields stay as they are, so the getters that take a master key can open the same keys
// again later.
void vellumcrest_key_set::reset_cached_keys()
{
    // Handles of an earlier session are only forgotten: their records went
    // with that session.
    signing_key_.reset();
    encryption_key_.reset();
    key_set_key_.reset();
    private_data_key_.reset();
    local_database_key_.reset();
    cached_verification_key_.reset();
}

void vellumcrest_key_set::check_set(const char* function) const
{
    if (!is_set)
        VC_FATAL(function);
}

void vellumcrest_key_set::bufferize(vellumcrest_serializer& serializer)
{
    // One routine reads and writes, so this order is the stored format. The handles are left out
    // because they mean nothing outside their session.
    serializer.bufferize(is_set);
    serializer.bufferize(signing_key_lost);
    serializer.bufferize(user_name);
    serializer.bufferize(office_name);
    serializer.bufferize(timestamp);
    serializer.bufferize(key_index);
    serializer.bufferize(expiry_months);
    serializer.bufferize_raw64(creation_time);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(signing_public_key));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(signing_private_key));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(encryption_public_key));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(encryption_private_key));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(key_set_key));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(private_data_key));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(local_database_key));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(cached_verification_key));
    serializer.bufferize(signatures);
    if (!serializer.is_writing()) {
        // A null entry from outside would be dereferenced by every search.
        for (const auto& signature : signatures)
            if (!signature)
                vellumcrest_serializer::fail("vellumcrest_key_set::bufferize: missing signature");
        // The handles were opened from the fields just overwritten. Kept, they would be returned
        // as the keys of the new content, since the getters test only the session.
        reset_cached_keys();
    }
}

bool vellumcrest_key_set::equals(const vellumcrest_key_set& other) const
{
    // Signatures, signing_key_lost and the handles take no part: two key sets that differ only in
    // who signed them are equal.
    return equals_public_part(other) && signing_private_key == other.signing_private_key &&
           encryption_private_key == other.encryption_private_key &&
           same_shared_key(key_set_key, other.key_set_key) && private_data_key == other.private_data_key &&
           local_database_key == other.local_database_key &&
           cached_verification_key == other.cached_verification_key;
}

bool vellumcrest_key_set::equals_public_part(const vellumcrest_key_set& other) const
{
    // Compares what get_digest covers, and is_set and timestamp besides.
    return is_set == other.is_set && user_name == other.user_name && office_name == other.office_name &&
           timestamp == other.timestamp && key_index == other.key_index &&
           expiry_months == other.expiry_months && creation_time == other.creation_time &&
           signing_public_key == other.signing_public_key &&
           encryption_public_key == other.encryption_public_key;
}

void vellumcrest_key_set::make(vellumcrest_crypto_manager& crypto, const master_key& signing_master,
                               const master_key& encryption_master, const std::string& owner_user_name,
                               const std::string& owner_office_name, std::int32_t owner_key_index,
                               std::int32_t lifetime_months)
{
    // Handles left from earlier content go first, so that the calls below fill empty ones.
    reset_cached_keys();
    is_set = true;
    signing_key_lost = false;
    user_name = owner_user_name;
    office_name = owner_office_name;
    key_index = owner_key_index;
    expiry_months = lifetime_months;
    creation_time = vc::platform::unix_time_seconds();

    crypto.make_asymmetric_key(signing_master, signing_public_key, signing_private_key, signing_key_);
    // Must come before the loop, which needs both handles it fills: encryption_key_ to make each
    // symmetric key and key_set_key_ to wrap it. The signing call has no such shared key.
    crypto.make_asymmetric_key(encryption_master, encryption_public_key, encryption_private_key,
                               encryption_key_, key_set_key, key_set_key_);

    // Both members are references, so the loop fills the key set's own fields and handles; a plain
    // copy here would lose the new keys.
    struct wrapped_key
    {
        ClearBuffer& field;
        symmetric_key& cache;
    };
    const wrapped_key keys[] = {{private_data_key, private_data_key_},
                                {local_database_key, local_database_key_},
                                {cached_verification_key, cached_verification_key_}};
    for (const wrapped_key& key : keys) {
        // The fresh key stays open in its cache while its wrapped form goes into the stored field,
        // so the getters need no unwrapping in this session.
        crypto.make_symmetric_key(encryption_key_, key.cache);
        crypto.encrypt_symmetric_key_with_symmetric_key(key_set_key_, key.cache, key.field);
    }
    // Signatures cover the digest of the public part, which has just changed, so the old ones no
    // longer apply.
    signatures.clear();
}

void vellumcrest_key_set::get_digest(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                     ClearBuffer& out) const
{
    // Others sign this digest, so the order and form of its input must stay fixed: names without
    // length or terminator, numbers in little-endian form, then the two public keys. Signatures
    // and private blocks are left out, so adding a signature or rewrapping under a new master key
    // does not alter it.
    check_set("vellumcrest_key_set::get_digest");
    ClearBuffer input;
    append_text_to_key_set(input, user_name);
    append_text_to_key_set(input, office_name);
    append_le32_to_key_set(input, static_cast<std::uint32_t>(key_index));
    append_le32_to_key_set(input, static_cast<std::uint32_t>(expiry_months));
    // Low half first, so the two appends make one 8-byte little-endian number: 0x0000000165000000
    // becomes 00 00 00 65 01 00 00 00.
    append_le32_to_key_set(input, static_cast<std::uint32_t>(static_cast<std::uint64_t>(creation_time)));
    append_le32_to_key_set(input,
                           static_cast<std::uint32_t>(static_cast<std::uint64_t>(creation_time) >> 32));
    append_buffer(input, signing_public_key);
    append_buffer(input, encryption_public_key);
    manager::reference<manager::hash_context_data> hash;
    crypto.initialize_hash(curve_index, hash);
    crypto.hash_chunk(hash, input.GetData(), input.GetSize());
    crypto.finalize_hash(hash, out);
}

// Only the two private blocks are wrapped anew; the key-set key and the keys wrapped under it keep
// their stored form. Handles already open stay open, except that of a signing key given up here.
void vellumcrest_key_set::change_master_key(vellumcrest_crypto_manager& crypto, const master_key& old_signing,
                                            const master_key& old_encryption, const master_key& new_signing,
                                            const master_key& new_encryption)
{
    static const char* const kFunction = "vellumcrest_key_set::change_master_key";
    check_set(kFunction);
    ClearBuffer rewrapped;
    if (!signing_key_lost) {
        // Without both signing master keys the block cannot be moved to the new one, so the
        // signing key is given up for good: block, handle and signatures go, and only the public
        // key remains. Later changes then skip this part, and only make, a copy or a read can
        // clear the flag.
        if (!old_signing.is_set() || !new_signing.is_set()) {
            signing_key_lost = true;
            signing_private_key.Empty();
            signing_key_.reset();
            signatures.clear();
        } else {
            if (!crypto.rewrap_asymmetric_key(old_signing, new_signing, signing_private_key, rewrapped))
                VC_FATAL(kFunction);
            signing_private_key = rewrapped;
        }
    }
    // Unlike the signing key, the encryption key has no lost state: if it cannot be rewrapped, the
    // keys beneath it could not be opened again, so failure is fatal.
    if (!crypto.rewrap_asymmetric_key(old_encryption, new_encryption, encryption_private_key, rewrapped))
        VC_FATAL(kFunction);
    encryption_private_key = rewrapped;
}

const vellumcrest_key_set::asymmetric_key&
vellumcrest_key_set::get_signing_key(vellumcrest_crypto_manager& crypto, const master_key& signing_master)
{
    static const char* const kFunction = "vellumcrest_key_set::get_signing_key";
    if (!is_set || signing_key_lost)
        VC_FATAL(kFunction);
    // The master key is used only when no handle of this session is open. The reference returned
    // is to the member itself, so it follows any later reset or reopening.
    if (!is_usable(signing_key_)) {
        signing_key_.reset();
        // The user's own key set under the user's own master key: a block that
        // does not open is damage the program cannot work around.
        if (!crypto.set_asymmetric_key(signing_master, signing_public_key, signing_private_key, signing_key_))
            VC_FATAL(kFunction);
    }
    return signing_key_;
}

const vellumcrest_key_set::asymmetric_key& vellumcrest_key_set::get_signing_key() const
{
    // This overload has no master key and cannot open anything. The key must already be open in
    // this session, through the other overload, make or a copy of a key set that had it open.
    if (!is_set || signing_key_lost || !is_usable(signing_key_))
        VC_FATAL("vellumcrest_key_set::get_signing_key");
    return signing_key_;
}

void vellumcrest_key_set::open_encryption_key(vellumcrest_crypto_manager& crypto,
                                              const master_key& encryption_master, const char* function)
{
    // One call yields both handles, so if either is closed both are dropped and opened again as a
    // pair.
    if (is_usable(encryption_key_) && is_usable(key_set_key_))
        return;
    encryption_key_.reset();
    key_set_key_.reset();
    if (!crypto.set_asymmetric_key(encryption_master, encryption_public_key, encryption_private_key,
                                   key_set_key, key_set_key_, encryption_key_))
        VC_FATAL(function);
}

const vellumcrest_key_set::asymmetric_key&
vellumcrest_key_set::get_encryption_key(vellumcrest_crypto_manager& crypto,
                                        const master_key& encryption_master)
{
    check_set("vellumcrest_key_set::get_encryption_key");
    if (!is_usable(encryption_key_))
        open_encryption_key(crypto, encryption_master, "vellumcrest_key_set::get_encryption_key");
    return encryption_key_;
}

const vellumcrest_key_set::symmetric_key&
vellumcrest_key_set::get_wrapped_key(vellumcrest_crypto_manager& crypto, const master_key& encryption_master,
                                     const ClearBuffer& wrapped, symmetric_key& cache, const char* function)
{
    check_set(function);
    // A key that is already open is returned without looking at the wrapped bytes or the master
    // key. Otherwise up to two steps follow: open the key-set key if it is closed, then unwrap
    // this key with it.
    if (is_usable(cache))
        return cache;
    cache.reset();
    if (!is_usable(key_set_key_))
        open_encryption_key(crypto, encryption_master, function);
    // The function name passed in is that of the public getter, so a fatal error names the key
    // that would not open.
    if (!crypto.decrypt_symmetric_key_with_symmetric_key(wrapped, key_set_key_, cache))
        VC_FATAL(function);
    return cache;
}

const vellumcrest_key_set::symmetric_key&
vellumcrest_key_set::get_private_data_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                    const master_key& encryption_master)
{
    // Field and handle must belong to the same key here and in the two getters that follow: a
    // mixed pair would go unnoticed, because an open handle is returned without comparing it to
    // the field.
    return get_wrapped_key(crypto, encryption_master, private_data_key, private_data_key_,
                           "vellumcrest_key_set::get_private_data_symmetric_key");
}

const vellumcrest_key_set::symmetric_key&
vellumcrest_key_set::get_local_database_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                      const master_key& encryption_master)
{
    return get_wrapped_key(crypto, encryption_master, local_database_key, local_database_key_,
                           "vellumcrest_key_set::get_local_database_symmetric_key");
}

const vellumcrest_key_set::symmetric_key&
vellumcrest_key_set::get_cached_verification_symmetric_key(vellumcrest_crypto_manager& crypto,
                                                           const master_key& encryption_master)
{
    return get_wrapped_key(crypto, encryption_master, cached_verification_key, cached_verification_key_,
                           "vellumcrest_key_set::get_cached_verification_symmetric_key");
}

const ClearBuffer& vellumcrest_key_set::get_signing_public_key() const
{
    check_set("vellumcrest_key_set::get_signing_public_key");
    return signing_public_key;
}

const ClearBuffer& vellumcrest_key_set::get_encryption_public_key() const
{
    check_set("vellumcrest_key_set::get_encryption_public_key");
    return encryption_public_key;
}

std::int32_t vellumcrest_key_set::get_curve_index() const
{
    // The curve is not stored; it is read from the encryption public key each time. There is no
    // check here that the key set is set.
    return vellumcrest_crypto_manager::curve_of_public_value(encryption_public_key);
}

bool vellumcrest_key_set::get_expiry_date(std::int32_t maximum_months, std::int64_t& expiry) const
{
    check_set("vellumcrest_key_set::get_expiry_date");
    // Other users' key sets come from the server: one created at a time
    // without a calendar date has expired since ever, whatever its lifetime.
    if (!IsCalendarTime(creation_time)) {
        LogMessageFormat("vellumcrest_key_set::get_expiry_date: creation time %lld has no calendar date",
                         static_cast<long long>(creation_time));
        // The smallest value lies before any current time, so is_expired answers true even when
        // neither side sets a lifetime. That is why this test precedes the one for -1.
        expiry = std::numeric_limits<std::int64_t>::min();
        return true;
    }
    // False means that it never expires, and expiry is then left untouched. With 12 months stored
    // and -1 as maximum there is a limit, so the date is worked out.
    if (maximum_months == -1 && expiry_months == -1)
        return false;
    expiry = AddCalendarMonthsAtMidnight(creation_time, KeySetLifetimeMonths(expiry_months, maximum_months));
    return true;
}

bool vellumcrest_key_set::is_expired(std::int32_t maximum_months) const
{
    check_set("vellumcrest_key_set::is_expired");
    std::int64_t expiry = 0;
    if (!get_expiry_date(maximum_months, expiry))
        return false;
    // The expiry second itself still counts as valid; only a later time is expired.
    return vc::platform::unix_time_seconds() > expiry;
}

void vellumcrest_key_set::get_fingerprint(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                          std::string& hex_text, std::string& word_text) const
{
    check_set("vellumcrest_key_set::get_fingerprint");
    ClearBuffer digest;
    get_digest(crypto, curve_index, digest);
    // The fingerprint is a hash of a hash: SHA-1 over the curve digest, so it changes whenever a
    // name, key index, lifetime, creation time or public key does.
    manager::reference<manager::hash_context_data> hash;
    crypto.initialize_sha1_hash(hash);
    crypto.hash_chunk(hash, digest.GetData(), digest.GetSize());
    ClearBuffer fingerprint;
    crypto.finalize_hash(hash, fingerprint);
    // Both texts are built for exactly this length: 20 bytes give 44 hexadecimal characters and 20
    // words.
    if (fingerprint.GetSize() != kFingerprintLength)
        VC_FATAL("vellumcrest_key_set::get_fingerprint");
    hex_text = FormatFingerprintHex(fingerprint.GetData(), fingerprint.GetSize());
    word_text = FormatFingerprintWords(fingerprint.GetData(), fingerprint.GetSize());
}

int vellumcrest_key_set::find_signature(const std::string& signer_user_name, int* insertion_index) const
{
    // The search relies on the list being sorted by signer user name, with one entry per signer. A
    // negative result means not found; the insertion index may be null when the caller has no use
    // for it.
    return vellumcrest_find_sorted_name(
        signatures, signer_user_name, insertion_index,
        [](const vellumcrest_digital_signature& signature) -> const std::string& {
            return signature.signer_user_name;
        });
}

vellumcrest_digital_signature* vellumcrest_key_set::get_signature(const std::string& signer_user_name) const
{
    check_set("vellumcrest_key_set::get_signature");
    const int index = find_signature(signer_user_name, nullptr);
    // A missing signer is fatal, so callers who are not sure must ask find_signature first. The
    // pointer returned still belongs to the key set and dies when add_signature replaces that
    // signer's entry.
    if (index < 0)
        VC_FATAL("vellumcrest_key_set::get_signature");
    return signatures[static_cast<std::size_t>(index)].get();
}

void vellumcrest_key_set::add_signature(std::unique_ptr<vellumcrest_digital_signature> signature)
{
    check_set("vellumcrest_key_set::add_signature");
    if (!signature)
        VC_FATAL("vellumcrest_key_set::add_signature");
    int insertion = 0;
    // The name is read here, before the pointer is moved away. A second signature by the same
    // signer replaces the first; a new signer goes in at the place the search gives, which keeps
    // the list sorted: with a and c present, b goes in at index 1.
    const int index = find_signature(signature->signer_user_name, &insertion);
    if (index >= 0)
        signatures[static_cast<std::size_t>(index)] = std::move(signature);
    else
        signatures.insert(signatures.begin() + insertion, std::move(signature));
}
